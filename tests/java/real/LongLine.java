import java.util.Scanner;

/** Reads numbers, however the lines run, and reports how many there were and their sum. */
public class LongLine {
    public static void main(String[] args) {
        Scanner in = new Scanner(System.in);
        long sum = 0;
        int count = 0;
        int lines = 0;
        while (in.hasNextLine()) {
            Scanner words = new Scanner(in.nextLine());
            lines++;
            while (words.hasNextLong()) {
                sum += words.nextLong();
                count++;
            }
        }
        System.out.println(count + " numbers on " + lines + " lines, sum " + sum);
    }
}
