import java.io.IOException;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

/** Two threads read three lines each from System.in at the same time. */
public class TwoReaders {
    public static void main(String[] args) throws InterruptedException {
        final List<String> lines = Collections.synchronizedList(new ArrayList<String>());
        Thread[] readers = new Thread[2];
        for (int t = 0; t < readers.length; t++) {
            readers[t] = new Thread(new Runnable() {
                public void run() {
                    byte[] buffer = new byte[100];
                    try {
                        for (int i = 0; i < 3; i++) {
                            int count = System.in.read(buffer);
                            lines.add(new String(buffer, 0, count, "US-ASCII").trim());
                        }
                    } catch (IOException e) {
                        lines.add(e.toString());
                    }
                }
            });
            readers[t].start();
        }
        for (Thread reader : readers) {
            reader.join();
        }
        Collections.sort(lines);
        System.out.println(lines);
    }
}
