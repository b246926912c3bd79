/** A thread that prints a numbered tick every few milliseconds while main waits for it. */
public class Ticker {
    public static void main(String[] args) throws InterruptedException {
        Thread ticker = new Thread(new Runnable() {
            public void run() {
                for (int i = 0; i < 600; i++) {
                    System.out.println("tick " + i);
                    try {
                        Thread.sleep(2);
                    } catch (InterruptedException e) {
                        return;
                    }
                }
            }
        });
        ticker.start();
        ticker.join();
        System.out.println("done");
    }
}
