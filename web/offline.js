// Installs the page's service worker (service_worker.js), which keeps the
// page's files so that it works offline after the first visit. Browsers
// run service workers only for pages served over https or from localhost.
'use strict';

if ('serviceWorker' in navigator && window.isSecureContext) {
  window.addEventListener('load', () => {
    navigator.serviceWorker.register('service_worker.js').catch((error) => {
      console.warn(`The page will not work offline: ${error.message}`);
    });
  });
}
