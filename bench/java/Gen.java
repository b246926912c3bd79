/** Prints numbered lines with println, one call per line; the count is the first argument. */
public class Gen {
    public static void main(String[] args) {
        int count = args.length > 0 ? Integer.parseInt(args[0]) : 200000;
        for (int i = 1; i <= count; i++) {
            System.out.println("Line " + i + " of " + count + ": the quick brown fox jumps over the lazy dog");
        }
    }
}
