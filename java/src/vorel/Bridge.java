package vorel;

import java.io.File;
import java.io.IOException;

/** The natives of the bridge library tldll.dll, which the runner loaded before the VM started. */
final class Bridge {
    static final String LIBRARY = "tldll.dll";

    private Bridge() {
    }

    /**
     * Loads the bridge from the runner's directory, which the runner passes as java.library.path
     * (the whole value first, in case the directory name holds the path separator).
     */
    static void load() {
        String path = System.getProperty("java.library.path", "");
        File whole = new File(path, LIBRARY);
        if (whole.isFile()) {
            System.load(whole.getAbsolutePath());
            return;
        }
        for (String directory : path.split(File.pathSeparator)) {
            File candidate = new File(directory, LIBRARY);
            if (!directory.isEmpty() && candidate.isFile()) {
                System.load(candidate.getAbsolutePath());
                return;
            }
        }
        throw new UnsatisfiedLinkError("Cannot find " + LIBRARY + " in java.library.path \"" + path + "\"");
    }

    /** Opens the runner's events; fails when the bridge was loaded without a runner. */
    static native void connect() throws IOException;

    /** Queues output bytes; waits while the queue is full. */
    static native void write(byte[] bytes, int offset, int length);

    static native void writeByte(int value);

    /** One input line ending with a line feed, or an empty array at end of input. */
    static native byte[] readLine() throws IOException;

    /** True when every input line is at hand without waiting: the input is a file on disk. */
    static native boolean inputWithoutWaiting();

    /** Suspends the threads together; true for each one this call suspended. */
    static native boolean[] suspendThreads(Thread[] threads);

    static native void resumeThreads(Thread[] threads);
}
