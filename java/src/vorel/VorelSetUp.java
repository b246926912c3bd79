package vorel;

import java.applet.Applet;
import java.io.IOException;
import java.io.PrintStream;
import java.io.UnsupportedEncodingException;
import java.util.ArrayList;
import java.util.List;

/** What the runner calls in Java: setting up the standard streams, applets, pause and resume. */
public final class VorelSetUp {
    /** The console's code page. */
    static final String CONSOLE_ENCODING = "windows-1252";

    private static boolean initialized;
    private static final Object PAUSE_LOCK = new Object();
    private static final List<Thread> pausedThreads = new ArrayList<Thread>();
    private static boolean programEnded;

    private VorelSetUp() {
    }

    /**
     * Connects System.out, System.err and System.in to the runner through the bridge library. The
     * streams stay the VM's own when the bridge cannot reach the runner; the exception says why.
     */
    public static synchronized void initialize() throws IOException {
        if (initialized) {
            return;
        }
        Bridge.load();
        Bridge.connect();
        PrintStream out = consoleStream();
        PrintStream err = consoleStream();
        System.setIn(new BridgeInputStream());
        System.setOut(out);
        System.setErr(err);
        initialized = true;
    }

    private static PrintStream consoleStream() throws UnsupportedEncodingException {
        return new PrintStream(new BridgeOutputStream(), true, CONSOLE_ENCODING);
    }

    /**
     * Shows the applet in a window whose inside is width by height pixels and returns when the
     * user has closed it. Each parameter is a "name=value" text (names are matched ignoring case);
     * documentBase is a URL or a file or directory name (empty: the current directory); title
     * names the window (empty: the applet's class name).
     */
    public static void runApplet(Applet applet, int width, int height, String[] params, String documentBase,
            String title) throws Exception {
        new AppletWindow(applet, width, height, params, documentBase, title).run();
    }

    /** Suspends every thread of the program except the calling one. */
    public static void pauseJavaThreads() {
        synchronized (PAUSE_LOCK) {
            if (programEnded) {
                return;
            }
            Thread[] threads = ProgramThreads.list();
            boolean[] suspended = Bridge.suspendThreads(threads);
            for (int i = 0; i < threads.length; i++) {
                if (suspended[i]) {
                    pausedThreads.add(threads[i]);
                }
            }
        }
    }

    /**
     * Waits until no other thread of the program that keeps the VM alive is left, as the VM's end
     * would, while pauseJavaThreads and resumeJavaThreads still act on them.
     */
    public static void awaitProgramThreads() throws InterruptedException {
        for (boolean waited = true; waited; ) {
            waited = false;
            for (Thread thread : ProgramThreads.list()) {
                if (!thread.isDaemon()) {
                    thread.join();
                    waited = true;
                }
            }
        }
        // From here on the calling thread ends the run: a later pause must not suspend it.
        synchronized (PAUSE_LOCK) {
            programEnded = true;
        }
    }

    /** Resumes the threads that pauseJavaThreads suspended. */
    public static void resumeJavaThreads() {
        synchronized (PAUSE_LOCK) {
            Bridge.resumeThreads(pausedThreads.toArray(new Thread[0]));
            pausedThreads.clear();
        }
    }
}
