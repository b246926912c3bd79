import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;

/** Main reads its input to the end while another thread prints numbered lines without pause. */
public class ReadAndPrint {
    public static void main(String[] args) throws IOException {
        Thread printer = new Thread(() -> {
            for (long i = 1; ; i++) {
                System.out.println("Line " + i);
            }
        });
        printer.setDaemon(true);
        printer.start();
        BufferedReader in = new BufferedReader(new InputStreamReader(System.in));
        while (in.readLine() != null) {
        }
    }
}
