import java.applet.Applet;

/** An applet whose constructor throws. */
@SuppressWarnings("removal")
public class ThrowingApplet extends Applet {
    private static final long serialVersionUID = 1L;

    public ThrowingApplet() {
        System.out.println("constructing the applet");
        throw new IllegalStateException("the applet refuses to start");
    }
}
