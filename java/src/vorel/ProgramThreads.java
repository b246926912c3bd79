package vorel;

/**
 * The threads that belong to the running program: those of the VM's "main" thread group and its
 * subgroups, which is where the program's main thread and every thread it starts live. The VM's
 * own threads (reference handling, finalizer, signals, debugging agent, cleaners) live in the
 * system group outside it.
 */
final class ProgramThreads {
    private ProgramThreads() {
    }

    /** The live program threads other than the calling thread. */
    static Thread[] list() {
        ThreadGroup main = mainGroup();
        Thread[] all = main == null ? new Thread[0] : enumerate(main);
        Thread self = Thread.currentThread();
        int kept = 0;
        for (Thread thread : all) {
            if (thread != self && thread.isAlive()) {
                all[kept++] = thread;
            }
        }
        Thread[] threads = new Thread[kept];
        System.arraycopy(all, 0, threads, 0, kept);
        return threads;
    }

    /** The "main" group below the root of all groups, or null in a VM that has none. */
    private static ThreadGroup mainGroup() {
        ThreadGroup system = Thread.currentThread().getThreadGroup();
        while (system.getParent() != null) {
            system = system.getParent();
        }
        ThreadGroup[] children = new ThreadGroup[system.activeGroupCount() + 8];
        int count = system.enumerate(children, false);
        for (int i = 0; i < count; i++) {
            if ("main".equals(children[i].getName())) {
                return children[i];
            }
        }
        return null;
    }

    private static Thread[] enumerate(ThreadGroup group) {
        Thread[] threads = new Thread[group.activeCount() + 16];
        int count;
        while ((count = group.enumerate(threads, true)) == threads.length) {
            threads = new Thread[threads.length * 2];
        }
        Thread[] result = new Thread[count];
        System.arraycopy(threads, 0, result, 0, count);
        return result;
    }
}
