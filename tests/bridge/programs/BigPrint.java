/** A 5 MiB print(String) and a 5 MiB write(byte[]) between short prints on System.err. */
public class BigPrint {
    static final int SIZE = 5 << 20;

    public static void main(String[] args) {
        StringBuilder text = new StringBuilder(SIZE);
        byte[] bytes = new byte[SIZE];
        for (int i = 0; i < SIZE; i++) {
            text.append((char) ('a' + i % 26));
            bytes[i] = (byte) ('A' + i % 26);
        }
        System.err.print("before|");
        System.out.print(text);
        System.err.print("|middle|");
        System.out.write(bytes, 0, bytes.length);
        System.err.print("|after");
    }
}
