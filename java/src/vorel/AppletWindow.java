package vorel;

import java.applet.Applet;
import java.applet.AppletContext;
import java.applet.AppletStub;
import java.applet.AudioClip;
import java.awt.BorderLayout;
import java.awt.Dimension;
import java.awt.Frame;
import java.awt.Image;
import java.awt.Label;
import java.awt.Toolkit;
import java.awt.event.WindowAdapter;
import java.awt.event.WindowEvent;
import java.io.File;
import java.io.InputStream;
import java.net.MalformedURLException;
import java.net.URL;
import java.util.Collections;
import java.util.Enumeration;
import java.util.HashMap;
import java.util.Iterator;
import java.util.Locale;
import java.util.Map;

/**
 * A frame that hosts one applet the way a browser page would: the applet fills a width by height
 * area above a status line, answers getParameter from the given parameters, and goes through
 * init, start, stop and destroy.
 */
final class AppletWindow implements AppletStub, AppletContext {
    private final Applet applet;
    private final int width;
    private final int height;
    private final Map<String, String> parameters;
    private final URL documentBase;
    private final String title;
    private final Map<String, InputStream> streams = new HashMap<String, InputStream>();
    private final Label status = new Label();
    private Frame frame;
    private boolean active;
    private boolean closed;

    AppletWindow(Applet applet, int width, int height, String[] params, String documentBase, String title)
            throws MalformedURLException {
        this.applet = applet;
        this.width = width;
        this.height = height;
        this.parameters = parseParameters(params);
        this.documentBase = documentBaseOf(documentBase);
        this.title = title == null || title.isEmpty() ? applet.getClass().getName() : title;
    }

    /** Shows the applet and returns once the window is closed and the applet destroyed. */
    void run() throws InterruptedException {
        frame = new Frame(title);
        try {
            frame.setLayout(new BorderLayout());
            applet.setStub(this);
            applet.setPreferredSize(new Dimension(width, height));
            frame.add(applet, BorderLayout.CENTER);
            frame.add(status, BorderLayout.SOUTH);
            frame.addWindowListener(new WindowAdapter() {
                @Override
                public void windowClosing(WindowEvent event) {
                    markClosed();
                }
            });
            applet.init();
            frame.pack();
            frame.setVisible(true);
            setActive(true);
            applet.start();
            waitUntilClosed();
            setActive(false);
            applet.stop();
            applet.destroy();
        } finally {
            frame.dispose();
        }
    }

    private synchronized void markClosed() {
        closed = true;
        notifyAll();
    }

    private synchronized void waitUntilClosed() throws InterruptedException {
        while (!closed) {
            wait();
        }
    }

    private synchronized void setActive(boolean value) {
        active = value;
    }

    static Map<String, String> parseParameters(String[] params) {
        Map<String, String> parameters = new HashMap<String, String>();
        if (params == null) {
            return parameters;
        }
        for (String param : params) {
            if (param == null) {
                continue;
            }
            int equals = param.indexOf('=');
            String name = equals < 0 ? param : param.substring(0, equals);
            String value = equals < 0 ? "" : param.substring(equals + 1);
            parameters.put(name.trim().toLowerCase(Locale.ROOT), value);
        }
        return parameters;
    }

    static URL documentBaseOf(String text) throws MalformedURLException {
        if (text == null || text.isEmpty()) {
            return new File(System.getProperty("user.dir")).getAbsoluteFile().toURI().toURL();
        }
        try {
            return new URL(text);
        } catch (MalformedURLException notAUrl) {
            return new File(text).getAbsoluteFile().toURI().toURL();
        }
    }

    // ---- AppletStub

    @Override
    public synchronized boolean isActive() {
        return active;
    }

    @Override
    public URL getDocumentBase() {
        return documentBase;
    }

    @Override
    public URL getCodeBase() {
        try {
            return new URL(documentBase, ".");
        } catch (MalformedURLException e) {
            return documentBase;
        }
    }

    @Override
    public String getParameter(String name) {
        return name == null ? null : parameters.get(name.trim().toLowerCase(Locale.ROOT));
    }

    @Override
    public AppletContext getAppletContext() {
        return this;
    }

    @Override
    public void appletResize(int newWidth, int newHeight) {
        applet.setPreferredSize(new Dimension(newWidth, newHeight));
        if (frame != null) {
            frame.pack();
        }
    }

    // ---- AppletContext

    @Override
    public AudioClip getAudioClip(URL url) {
        return Applet.newAudioClip(url);
    }

    @Override
    public Image getImage(URL url) {
        return Toolkit.getDefaultToolkit().getImage(url);
    }

    @Override
    public Applet getApplet(String name) {
        String own = getParameter("name");
        return own != null && own.equalsIgnoreCase(name) ? applet : null;
    }

    @Override
    public Enumeration<Applet> getApplets() {
        return Collections.enumeration(Collections.singletonList(applet));
    }

    /** There is no browser to show another document in; the request is shown on the status line. */
    @Override
    public void showDocument(URL url) {
        showStatus(String.valueOf(url));
    }

    @Override
    public void showDocument(URL url, String target) {
        showDocument(url);
    }

    @Override
    public void showStatus(String text) {
        status.setText(text == null ? "" : text);
    }

    @Override
    public synchronized void setStream(String key, InputStream stream) {
        if (stream == null) {
            streams.remove(key);
        } else {
            streams.put(key, stream);
        }
    }

    @Override
    public synchronized InputStream getStream(String key) {
        return streams.get(key);
    }

    @Override
    public synchronized Iterator<String> getStreamKeys() {
        return new HashMap<String, InputStream>(streams).keySet().iterator();
    }
}
