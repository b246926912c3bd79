import java.util.concurrent.locks.LockSupport;

/**
 * Hands a token from one thread to another and back, the count given as the first argument: the
 * least a hand-over between two threads costs per line on this machine. Each side sleeps in the
 * kernel until the other wakes it (park and unpark, no spinning), as a runner thread waiting for
 * the VM's does.
 */
public class PingPong {
    private static volatile int turn;  // even: the main thread's, odd: the partner's

    public static void main(String[] args) throws InterruptedException {
        int count = Integer.parseInt(args[0]);
        Thread main = Thread.currentThread();
        Thread partner = new Thread(() -> {
            for (int i = 0; i < count; i++) {
                while (turn != 2 * i + 1) {
                    LockSupport.park();
                }
                turn = 2 * i + 2;
                LockSupport.unpark(main);
            }
        });
        partner.start();
        for (int i = 0; i < count; i++) {
            turn = 2 * i + 1;
            LockSupport.unpark(partner);
            while (turn != 2 * i + 2) {
                LockSupport.park();
            }
        }
        partner.join();
        System.out.println(count + " round trips");
    }
}
