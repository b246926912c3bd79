package vorel;

import java.io.OutputStream;

/** Bytes written here go straight to the bridge's queue: nothing is buffered on the Java side. */
final class BridgeOutputStream extends OutputStream {
    @Override
    public void write(int value) {
        Bridge.writeByte(value);
    }

    @Override
    public void write(byte[] bytes, int offset, int length) {
        if (offset < 0 || length < 0 || length > bytes.length - offset) {
            throw new IndexOutOfBoundsException("offset " + offset + ", length " + length + ", size " + bytes.length);
        }
        if (length > 0) {
            Bridge.write(bytes, offset, length);
        }
    }
}
