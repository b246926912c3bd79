import java.util.Scanner;

/** Adds up the whole numbers it reads until the end of the input. */
public class Sum {
    public static void main(String[] args) {
        Scanner in = new Scanner(System.in);
        long total = 0;
        int count = 0;
        while (in.hasNextLong()) {
            total += in.nextLong();
            count++;
        }
        System.out.println("Read " + count + " numbers; their sum is " + total + ".");
    }
}
