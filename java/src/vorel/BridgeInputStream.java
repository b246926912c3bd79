package vorel;

import java.io.IOException;
import java.io.InputStream;

/**
 * Standard input through the bridge: a read with nothing buffered asks the runner for one line.
 * End of input reads as -1 and is not remembered, so a later read asks the runner again.
 */
final class BridgeInputStream extends InputStream {
    private final boolean fromFile = Bridge.inputWithoutWaiting();
    private byte[] line = new byte[0];
    private int next;

    @Override
    public synchronized int read() throws IOException {
        return fill() ? line[next++] & 0xff : -1;
    }

    @Override
    public synchronized int read(byte[] bytes, int offset, int length) throws IOException {
        if (offset < 0 || length < 0 || length > bytes.length - offset) {
            throw new IndexOutOfBoundsException("offset " + offset + ", length " + length + ", size " + bytes.length);
        }
        if (length == 0) {
            return 0;
        }
        if (!fill()) {
            return -1;
        }
        int count = Math.min(length, line.length - next);
        System.arraycopy(line, next, bytes, offset, count);
        next += count;
        return count;
    }

    /**
     * What a read returns without waiting: the bytes buffered, else, with input from a file, the
     * next line (0 at the end of the input). Typed input is never at hand before the program reads.
     */
    @Override
    public synchronized int available() throws IOException {
        if (next == line.length && fromFile) {
            fill();
        }
        return line.length - next;
    }

    /** True when bytes are buffered, after asking for a line if none were; false at end of input. */
    private boolean fill() throws IOException {
        if (next < line.length) {
            return true;
        }
        line = Bridge.readLine();
        next = 0;
        return line.length > 0;
    }
}
