import java.nio.file.Files;
import java.nio.file.Path;

/** Prints one line, waits until the file named first exists, then prints the count of numbered lines given second. */
public class Gated {
    public static void main(String[] args) throws InterruptedException {
        Path gate = Path.of(args[0]);
        int count = Integer.parseInt(args[1]);
        System.out.println("waiting for " + gate.getFileName());
        while (!Files.exists(gate)) Thread.sleep(20);
        for (int i = 1; i <= count; i++) System.out.println("Line " + i + " of " + count + ", then the next");
    }
}
