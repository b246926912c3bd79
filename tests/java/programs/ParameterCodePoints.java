import java.applet.Applet;

/**
 * An applet that prints the code points of its parameters "first" and "second" in hexadecimal,
 * one parameter a line, then ends the run.
 */
@SuppressWarnings("removal")
public class ParameterCodePoints extends Applet {
    private static final long serialVersionUID = 1L;

    @Override
    public void start() {
        for (String name : new String[] {"first", "second"}) {
            StringBuilder line = new StringBuilder();
            getParameter(name).codePoints().forEach(c -> line.append(line.length() > 0 ? " " : "").append(Integer.toHexString(c)));
            System.out.println(line);
        }
        System.exit(0);
    }
}
