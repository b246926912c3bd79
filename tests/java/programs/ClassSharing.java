import java.lang.management.ManagementFactory;

/** Names the class archive its VM was told to map ("the JDK's" when none) and whether it shares. */
public class ClassSharing {
    public static void main(String[] args) {
        String archive = "the JDK's";
        for (String option : ManagementFactory.getRuntimeMXBean().getInputArguments()) {
            if (option.startsWith("-XX:SharedArchiveFile=")) {
                archive = option.substring("-XX:SharedArchiveFile=".length());
            }
        }
        boolean sharing = System.getProperty("java.vm.info", "").contains("sharing");
        System.out.println(archive + (sharing ? ", sharing" : ", not sharing"));
    }
}
