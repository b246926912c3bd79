import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;

/** Two threads read standard input at once, each through a reader of its own, three lines each. */
public class TwoReaders {
    public static void main(String[] args) throws InterruptedException {
        Thread first = reader("first");
        Thread second = reader("second");
        first.start();
        second.start();
        first.join();
        second.join();
        System.out.println("done");
    }

    private static Thread reader(String name) {
        return new Thread(() -> {
            BufferedReader in = new BufferedReader(new InputStreamReader(System.in));
            try {
                for (int i = 0; i < 3; i++) {
                    String line = in.readLine();
                    synchronized (System.out) {
                        System.out.println(name + " read: " + line);
                    }
                }
            } catch (IOException e) {
                System.out.println(name + " failed: " + e.getMessage());
            }
        }, name);
    }
}
