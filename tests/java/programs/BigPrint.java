/** Prints several megabytes in one print call, without a final line end. */
public class BigPrint {
    public static void main(String[] args) {
        StringBuilder text = new StringBuilder();
        for (int i = 0; text.length() < 6_000_000; i++) {
            text.append("line ").append(i).append(" of one large print call\n");
        }
        text.append("last fragment");
        System.out.print(text);
        System.out.flush();
    }
}
