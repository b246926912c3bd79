/** Writes every byte value, NUL included, as raw bytes: one at a time, then as one array. */
public class BinaryOutput {
    public static void main(String[] args) {
        byte[] all = new byte[256];
        for (int i = 0; i < 256; i++) {
            System.out.write(i);
            all[i] = (byte) i;
        }
        System.out.write(all, 0, all.length);
        System.out.println();
        System.out.println("after the bytes");
        System.out.flush();
    }
}
