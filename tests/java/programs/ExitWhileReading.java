import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;

/** A thread reads the input without pause; main ends the VM with System.exit while it does. */
public class ExitWhileReading {
    public static void main(String[] args) throws InterruptedException {
        final Object started = new Object();
        final long[] lines = {0};
        Thread reader = new Thread(() -> {
            BufferedReader in = new BufferedReader(new InputStreamReader(System.in));
            try {
                while (in.readLine() != null) {
                    synchronized (started) {
                        if (++lines[0] == 2000) {
                            started.notifyAll();
                        }
                    }
                }
            } catch (IOException e) {
                System.out.println("reader: " + e);
            }
        });
        reader.setDaemon(true);
        reader.start();
        synchronized (started) {
            while (lines[0] < 2000) {
                started.wait();
            }
        }
        System.out.println("exiting while the reader reads");
        System.exit(0);
    }
}
