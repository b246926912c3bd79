import java.util.concurrent.Semaphore;

/** Several threads print in turns, alternating System.out and System.err, so the order is known. */
public class ThreadTurns {
    static final int THREADS = 4;
    static final int ROUNDS = 300;

    public static void main(String[] args) throws InterruptedException {
        Semaphore[] turn = new Semaphore[THREADS];
        for (int i = 0; i < THREADS; i++) {
            turn[i] = new Semaphore(i == 0 ? 1 : 0);
        }
        Thread[] threads = new Thread[THREADS];
        for (int i = 0; i < THREADS; i++) {
            final int me = i;
            threads[i] = new Thread(() -> {
                for (int round = 0; round < ROUNDS; round++) {
                    turn[me].acquireUninterruptibly();
                    (round % 2 == 0 ? System.out : System.err).println("thread " + me + " round " + round);
                    if (round % 50 == 0) {
                        System.out.print("(part of a line from " + me + ") ");
                    }
                    turn[(me + 1) % THREADS].release();
                }
            });
            threads[i].start();
        }
        for (Thread t : threads) {
            t.join();
        }
        System.out.println("all threads done");
    }
}
