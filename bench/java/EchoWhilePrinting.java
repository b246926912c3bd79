import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;

/** Prints 1,000 empty lines a second, in tens, while it reads its input to the end. */
public class EchoWhilePrinting {
    public static void main(String[] args) throws IOException {
        Thread printer = new Thread(EchoWhilePrinting::print, "printer");
        printer.setDaemon(true);
        printer.start();
        BufferedReader in = new BufferedReader(new InputStreamReader(System.in));
        while (in.readLine() != null) {
        }
    }

    private static void print() {
        long next = System.nanoTime();
        while (true) {
            for (int i = 0; i < 10; i++) System.out.println();
            next += 10_000_000L;
            long wait = next - System.nanoTime();
            if (wait > 0) {
                try {
                    Thread.sleep(wait / 1_000_000L, (int) (wait % 1_000_000L));
                } catch (InterruptedException e) {
                    return;
                }
            }
        }
    }
}
