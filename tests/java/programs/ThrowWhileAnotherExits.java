/**
 * Main throws; another thread ends the VM with System.exit while the runner holds back before it
 * takes the exception (the first argument: milliseconds after the throw). With a second argument
 * main first prints that many lines, which a slowly read output holds up.
 */
public class ThrowWhileAnotherExits {
    public static void main(String[] args) {
        final int delay = Integer.parseInt(args[0]);
        int lines = args.length > 1 ? Integer.parseInt(args[1]) : 0;
        for (int i = 1; i <= lines; i++) {
            System.out.println("line " + i + " printed before the exception, long enough to fill the output");
        }
        new Thread(() -> {
            try {
                Thread.sleep(delay);
            } catch (InterruptedException e) {
                return;
            }
            System.out.println("exiting");
            System.exit(0);
        }).start();
        throw new IllegalStateException("thrown by main");
    }
}
