/** Prints 200,000 numbered lines: the output throughput measure. */
public class Gen {
    public static void main(String[] args) {
        int count = args.length > 0 ? Integer.parseInt(args[0]) : 200000;
        for (int i = 0; i < count; i++) {
            System.out.println("Line number " + i + " of the output throughput measure");
        }
    }
}
