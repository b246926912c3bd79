/** Prints Gen's numbered lines, then one marker line; the count is the first argument. */
public class GenMarked {
    public static void main(String[] args) {
        int count = args.length > 0 ? Integer.parseInt(args[0]) : 200000;
        for (int i = 1; i <= count; i++) {
            System.out.println("Line " + i + " of " + count + ": the quick brown fox jumps over the lazy dog");
        }
        System.out.println(args.length > 1 ? "" : "  ##== the end of the output ==##");
    }
}
