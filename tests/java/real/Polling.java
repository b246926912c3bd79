import java.io.BufferedReader;
import java.io.InputStreamReader;

/** Waits until input is available before it reads, as programs that poll their input do. */
public class Polling {
    public static void main(String[] args) throws Exception {
        int polls = 0;
        while (System.in.available() == 0) {
            Thread.sleep(10);
            if (++polls == 500) {
                System.out.println("no input arrived");
                return;
            }
        }
        BufferedReader in = new BufferedReader(new InputStreamReader(System.in));
        int total = 0;
        for (String line = in.readLine(); line != null; line = in.readLine()) {
            total += Integer.parseInt(line.trim());
        }
        System.out.println("input was available; total " + total);
    }
}
