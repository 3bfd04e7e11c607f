package com.quorl.facebook;

import com.quorl.CallRecord;

/**
 * Stand-in for the app's session layer. It records what native code asks for and reports states back
 * through the native methods, as the layer over the social network's SDK would.
 */
public final class Session {
    private static int startState = 1;
    private static String applicationId = "100000000000000";
    private static String[] startPermissions = new String[0];

    private Session() {}

    /** What start() reports: the state (2 for a stored login), the application id and the granted permissions. */
    public static void configureStart(int state, String appId, String[] permissions) {
        startState = state;
        applicationId = appId;
        startPermissions = permissions;
    }

    public static void start() {
        CallRecord.add("Session.start");
        nativeInit(startState, applicationId, startPermissions);
    }

    public static void open(boolean allowLoginUI, String[] permissions, int defaultAudience, int loginBehavior) {
        CallRecord.add("Session.open " + allowLoginUI + " " + CallRecord.list(permissions) + " " + defaultAudience
                + " " + loginBehavior);
    }

    public static void close() {
        CallRecord.add("Session.close");
    }

    public static void requestReadPermissions(String[] permissions) {
        CallRecord.add("Session.requestReadPermissions " + CallRecord.list(permissions));
    }

    public static void requestPublishPermissions(String[] permissions) {
        CallRecord.add("Session.requestPublishPermissions " + CallRecord.list(permissions));
    }

    /** Reports a state change, as the SDK's status callback would. */
    public static void report(int state, String[] permissions) {
        nativeUpdateState(state, permissions);
    }

    private static native void nativeInit(int state, String appId, String[] permissions);

    private static native void nativeUpdateState(int state, String[] permissions);
}
