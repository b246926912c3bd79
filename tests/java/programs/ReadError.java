import java.io.IOException;

/** Reads one byte and reports how the read failed. */
public class ReadError {
    public static void main(String[] args) {
        try {
            System.out.println("read gave " + System.in.read());
        } catch (IOException e) {
            System.out.println("caught " + e);
        }
    }
}
