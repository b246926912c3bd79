import java.io.FileDescriptor;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.PrintStream;

/** Writes past System.out to the process's own descriptors, between lines of System.out. */
public class DescriptorOutput {
    public static void main(String[] args) throws IOException {
        PrintStream direct = new PrintStream(new FileOutputStream(FileDescriptor.out), true);
        FileOutputStream error = new FileOutputStream(FileDescriptor.err);
        for (int i = 1; i <= 50; i++) {
            System.out.println("System.out line " + i);
            direct.println("FileDescriptor.out line " + i);
            error.write(("FileDescriptor.err line " + i + "\n").getBytes());
            System.err.println("System.err line " + i);
        }
        direct.print("a last line without its end");
        direct.flush();
        System.out.println();
    }
}
