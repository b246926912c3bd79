import java.io.File;

/**
 * A thread waits for an input line; main prints, makes the file named by its argument and ends
 * the VM with System.exit, which waits a while for the reading thread before it exits.
 */
public class ExitWhileBlocked {
    public static void main(String[] args) throws Exception {
        Thread reader = new Thread(() -> {
            try {
                System.in.read();
            } catch (Exception e) {
                return;
            }
        });
        reader.setDaemon(true);
        reader.start();
        System.out.println("exiting");
        Thread.sleep(300);
        new File(args[0]).createNewFile();
        System.exit(0);
    }
}
