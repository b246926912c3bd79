import java.applet.Applet;

/** An applet without a constructor that takes no arguments. */
@SuppressWarnings("removal")
public class NoDefaultApplet extends Applet {
    private static final long serialVersionUID = 1L;

    public NoDefaultApplet(int size) {
    }
}
