/** Every byte value, then characters that windows-1252 encodes as high bytes, NUL and '?'. */
public class Bytes {
    public static void main(String[] args) {
        byte[] all = new byte[256];
        for (int i = 0; i < 256; i++) {
            all[i] = (byte) i;
        }
        System.out.write(all, 0, all.length);
        System.out.print("\u00e9\u20ac\u0000\u4e2d|");
        System.err.print('\u00ff');
        System.out.write(0);
    }
}
