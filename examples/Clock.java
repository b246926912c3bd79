import java.applet.Applet;
import java.awt.Color;
import java.awt.Font;
import java.awt.Graphics;
import java.text.SimpleDateFormat;
import java.util.Date;

/** An applet that shows the time; the parameter "colour" (red, blue or black) picks the colour. */
public class Clock extends Applet implements Runnable {
    private Thread ticker;
    private volatile boolean running;

    @Override
    public void start() {
        running = true;
        ticker = new Thread(this, "clock");
        ticker.setDaemon(true);
        ticker.start();
    }

    @Override
    public void stop() {
        running = false;
    }

    @Override
    public void run() {
        while (running) {
            repaint();
            try {
                Thread.sleep(1000);
            } catch (InterruptedException e) {
                return;
            }
        }
    }

    @Override
    public void paint(Graphics g) {
        String colour = getParameter("colour");
        g.setColor("red".equals(colour) ? Color.RED : "blue".equals(colour) ? Color.BLUE : Color.BLACK);
        g.setFont(new Font("SansSerif", Font.BOLD, 24));
        g.drawString(new SimpleDateFormat("HH:mm:ss").format(new Date()), 20, 40);
    }
}
