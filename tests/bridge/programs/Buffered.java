import java.io.BufferedOutputStream;
import java.io.PrintStream;

/** Replaces System.out with a buffered stream and returns without flushing it. */
public class Buffered {
    public static void main(String[] args) {
        System.setOut(new PrintStream(new BufferedOutputStream(System.out, 1 << 16), false));
        System.out.print("held in a buffer");
    }
}
