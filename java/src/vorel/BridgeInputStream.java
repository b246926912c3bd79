package vorel;

import java.io.IOException;
import java.io.InputStream;

/**
 * Standard input through the bridge: a read with nothing buffered asks the runner for one line.
 * End of input reads as -1 and is not remembered, so a later read asks the runner again.
 */
final class BridgeInputStream extends InputStream {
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

    @Override
    public synchronized int available() {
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
