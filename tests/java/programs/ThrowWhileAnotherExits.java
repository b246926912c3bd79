/**
 * Main throws at once; another thread ends the VM with System.exit while the runner holds back
 * before it takes the exception (the first argument: milliseconds after the throw).
 */
public class ThrowWhileAnotherExits {
    public static void main(String[] args) {
        final int delay = Integer.parseInt(args[0]);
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
