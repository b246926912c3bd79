import java.io.File;

/** Says whether the VM running this program keeps a performance-data file for the JDK's tools. */
public class PerformanceFile {
    public static void main(String[] args) {
        String user = System.getProperty("user.name");
        File file = new File("/tmp/hsperfdata_" + user, Long.toString(ProcessHandle.current().pid()));
        System.out.println(file.exists() ? "made" : "none");
    }
}
