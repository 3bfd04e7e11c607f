package com.quorl.facebook;

import android.os.Bundle;
import com.quorl.CallRecord;

/** Stand-in for the share dialogs: present in the contract, never started by native code. */
public final class Dialog {
    private Dialog() {}

    public static boolean canPresentShareDialog() {
        CallRecord.add("Dialog.canPresentShareDialog");
        return false;
    }

    public static void presentShareDialog(long code, Bundle params) {
        CallRecord.add("Dialog.presentShareDialog " + code + " " + Bundle.describe(params));
    }

    public static void presentShareOpenGraphActionDialog(long code, Bundle params) {
        CallRecord.add("Dialog.presentShareOpenGraphActionDialog " + code + " " + Bundle.describe(params));
    }

    public static void complete(long code, boolean didCancel, String gesture, String postId, int error) {
        nativeCompleteDialog(code, didCancel, gesture, postId, error);
    }

    private static native void nativeCompleteDialog(long code, boolean didCancel, String gesture, String postId,
            int error);
}
