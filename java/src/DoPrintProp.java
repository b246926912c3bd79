import java.io.File;

/** Prints the VM's settings that explain why a class could not be found. */
public final class DoPrintProp {
    private static final String[] PROPERTIES = {
        "java.class.path", "java.library.path", "user.dir", "java.home", "java.version", "java.vendor",
        "java.vm.name", "java.class.version", "sun.boot.class.path", "java.ext.dirs", "os.name", "os.arch",
        "file.encoding", "path.separator",
    };

    private DoPrintProp() {
    }

    public static void doIt() {
        System.out.println("Java VM properties:");
        for (String name : PROPERTIES) {
            String value = System.getProperty(name);
            if (value != null) {
                System.out.println("  " + name + " = " + value);
            }
        }
        System.out.println("Class path entries:");
        String classPath = System.getProperty("java.class.path", "");
        for (String entry : classPath.split(File.pathSeparator)) {
            if (!entry.isEmpty()) {
                System.out.println("  " + entry + " (" + describe(new File(entry)) + ")");
            }
        }
        System.out.flush();
    }

    private static String describe(File entry) {
        if (entry.isDirectory()) {
            return "directory";
        }
        if (entry.isFile()) {
            return entry.canRead() ? "file" : "file, not readable";
        }
        return "missing";
    }
}
