import java.nio.file.Files;
import java.nio.file.Path;

/**
 * Prints one line, then for each of the rounds given third waits until the file named first with
 * "-" and the round's number exists, prints the count of numbered lines given second and creates
 * that file's name with "-printed" added.
 */
public class Gated {
    public static void main(String[] args) throws Exception {
        String gate = args[0];
        int count = Integer.parseInt(args[1]);
        int rounds = Integer.parseInt(args[2]);
        System.out.println("waiting for " + Path.of(gate).getFileName());
        for (int round = 1; round <= rounds; round++) {
            Path open = Path.of(gate + "-" + round);
            while (!Files.exists(open)) Thread.sleep(10);
            for (int i = 1; i <= count; i++) System.out.println("Round " + round + ", line " + i + " of " + count);
            System.out.flush();
            Files.createFile(Path.of(open + "-printed"));
        }
    }
}
