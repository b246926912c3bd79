import java.util.Scanner;

/** Reads whole numbers with Scanner.nextInt until the end of the input, printing each. */
public class ScanInts {
    public static void main(String[] args) {
        Scanner in = new Scanner(System.in);
        while (in.hasNextInt()) {
            System.out.println(in.nextInt());
        }
    }
}
