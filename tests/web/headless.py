"""The headless Chromium that the page's tests and bench drive, through Debian's chromedriver."""
import os

from selenium import webdriver
from selenium.webdriver.chrome.service import Service


def chromium(*arguments, mobile=None, downloads=None):
    """A headless Chromium with these further arguments: a phone's screen where `mobile`
    gives its metrics, its downloads saved unasked into the folder `downloads` where given."""
    options = webdriver.ChromeOptions()
    for argument in ("--headless=new", "--disable-dev-shm-usage", "--disable-gpu", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync") + arguments:
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    if mobile:
        options.add_experimental_option("mobileEmulation", {"deviceMetrics": mobile})
    if downloads:
        options.add_experimental_option("prefs", {"download.default_directory": str(downloads),
                                                  "download.prompt_for_download": False})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    if downloads:
        driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": str(downloads)})
    return driver
