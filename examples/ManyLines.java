/** Prints many numbered lines, the count given as the first argument (default 10000). */
public class ManyLines {
    public static void main(String[] args) {
        int count = args.length > 0 ? Integer.parseInt(args[0]) : 10000;
        for (int i = 1; i <= count; i++) {
            System.out.println("Line " + i + " of " + count);
        }
    }
}
