import java.applet.Applet;
import java.awt.Frame;
import java.awt.event.WindowEvent;

/** Reports what its host gives it, then closes its own window as a user would. */
public class TestApplet extends Applet {
    private static final long serialVersionUID = 1L;

    @Override
    public void init() {
        System.out.println("init color=" + getParameter("COLOR") + " speed=" + getParameter("speed")
                + " missing=" + getParameter("missing"));
        System.out.println("documentBase=" + getDocumentBase());
    }

    @Override
    public void start() {
        final Frame frame = (Frame) getParent();
        System.out.println("start active=" + isActive() + " size=" + getWidth() + "x" + getHeight()
                + " title=" + frame.getTitle());
        new Thread(new Runnable() {
            public void run() {
                frame.dispatchEvent(new WindowEvent(frame, WindowEvent.WINDOW_CLOSING));
            }
        }).start();
    }

    @Override
    public void stop() {
        System.out.println("stop active=" + isActive());
    }

    @Override
    public void destroy() {
        System.out.println("destroy");
    }
}
