/** Output on both streams, the last without a line end, then System.exit(3). */
public class ExitAfterOutput {
    public static void main(String[] args) {
        System.out.print("partial");
        System.err.println(" line");
        System.out.print("no newline");
        System.exit(3);
    }
}
