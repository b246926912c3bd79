import java.util.concurrent.SynchronousQueue;

/**
 * Hands a token from one thread to another and back, the count given as the first argument: the
 * least a hand-over between two threads costs per line on this machine.
 */
public class PingPong {
    public static void main(String[] args) throws InterruptedException {
        int count = Integer.parseInt(args[0]);
        SynchronousQueue<Integer> there = new SynchronousQueue<>();
        SynchronousQueue<Integer> back = new SynchronousQueue<>();
        Thread partner = new Thread(() -> {
            try {
                for (int i = 0; i < count; i++) {
                    back.put(there.take());
                }
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
        });
        partner.start();
        for (int i = 0; i < count; i++) {
            there.put(i);
            back.take();
        }
        partner.join();
        System.out.println(count + " round trips");
    }
}
