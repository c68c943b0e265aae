using System.Globalization;
using TovakEngine;

// Logs the device's facts, starts the location service and the compass, puts up an
// advertisement banner at the bottom, and logs the first fix, the first heading and the
// banner's failure as they arrive.
public class DemoDevice : MonoBehaviour
{
    ADBannerView m_Banner;
    bool m_LoggedLocation;
    bool m_LoggedHeading;
    bool m_LoggedBanner;

    void Start()
    {
        Debug.LogObjectToString("DemoDevice: model " + iPhoneSettings.model + ", system " + iPhoneSettings.systemVersion +
                                ", generation " + (int)iPhoneSettings.generation + ", reachability " +
                                (int)iPhoneSettings.internetReachability);
        iPhoneSettings.StartLocationServiceUpdates();
        Input.compass.enabled = true;
        m_Banner = new ADBannerView();
        m_Banner.autoPosition = ADPosition.Bottom;
    }

    void Update()
    {
        if (!m_LoggedLocation && iPhoneSettings.locationServiceStatus == LocationServiceStatus.Running)
        {
            m_LoggedLocation = true;
            LocationInfo fix = iPhoneInput.lastLocation;
            Debug.LogObjectToString("DemoDevice: location " + fix.latitude.ToString("F2", CultureInfo.InvariantCulture) +
                                    ", " + fix.longitude.ToString("F2", CultureInfo.InvariantCulture) + ", status " +
                                    iPhoneSettings.locationServiceStatus);
        }
        if (!m_LoggedHeading && Input.compass.timestamp > 0)
        {
            m_LoggedHeading = true;
            Debug.LogObjectToString("DemoDevice: heading " + Input.compass.magneticHeading);
        }
        if (!m_LoggedBanner && m_Banner.error != null)
        {
            m_LoggedBanner = true;
            Debug.LogObjectToString("DemoDevice: banner not loaded: " + m_Banner.error.description);
        }
    }
}
