/** Threads print numbers in turn, alternating System.out and System.err, under one lock. */
public class Interleave {
    static final Object LOCK = new Object();
    static int next;

    public static void main(String[] args) throws InterruptedException {
        int threads = 4;
        final int perThread = 2500;
        System.err.println("start");
        Thread[] workers = new Thread[threads];
        for (int t = 0; t < threads; t++) {
            workers[t] = new Thread(new Runnable() {
                public void run() {
                    for (int i = 0; i < perThread; i++) {
                        synchronized (LOCK) {
                            int n = next++;
                            (n % 2 == 0 ? System.out : System.err).println(n);
                        }
                    }
                }
            });
            workers[t].start();
        }
        for (Thread worker : workers) {
            worker.join();
        }
        System.out.print("end");
    }
}
