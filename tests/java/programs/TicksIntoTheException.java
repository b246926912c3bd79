/**
 * Main throws while another thread goes on printing lines that begin as the runner's diagnostics
 * do. The exception is a ThreadDeath, which the VM describes with no text of its own: the
 * exception text is the other thread's lines, "Tolvane: tick" first.
 */
public class TicksIntoTheException {
    public static void main(String[] args) {
        Thread ticker = new Thread(() -> {
            for (int i = 0; i < 6; ++i) {
                try {
                    Thread.sleep(100);
                } catch (InterruptedException e) {
                    return;
                }
                System.err.println("Tolvane: tick");
            }
        });
        ticker.start();
        throw new QuietEnd();
    }
}

class QuietEnd extends ThreadDeath {
}
