<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>ContinueOffer</name>
    <message>
        <source>Saved session</source>
        <translation>Session enregistrée</translation>
    </message>
    <message>
        <source>The work folder holds a saved session. Continue it, or start a new one?</source>
        <translation>Le dossier de travail contient une session enregistrée. La continuer, ou en commencer une nouvelle ?</translation>
    </message>
    <message>
        <source>New session</source>
        <translation>Nouvelle session</translation>
    </message>
    <message>
        <source>the last session</source>
        <translation>la dernière session</translation>
    </message>
    <message>
        <source>Continue %1: %2 frames, %3 min, %4</source>
        <translation>Continuer %1 : %2 images, %3 min, %4</translation>
    </message>
</context>
<context>
    <name>QrDialog</name>
    <message>
        <source>New pairing code</source>
        <translation>Nouveau code d&apos;appairage</translation>
    </message>
    <message>
        <source>Phones that opened the code&apos;s address may command the session: a new code disconnects them</source>
        <translation>Les téléphones qui ont ouvert l&apos;adresse du code peuvent commander la session : un nouveau code les déconnecte</translation>
    </message>
</context>
<context>
    <name></name>
    <message>
        <source>Continuing the stack of {}: {} frames stacked, {} s of exposure</source>
        <translation>Reprise de la pile de {} : {} images empilées, {} s de pose</translation>
    </message>
    <message>
        <source>Session successfully started after retry</source>
        <translation>Session démarrée avec succès après une nouvelle tentative</translation>
    </message>
    <message>
        <source>Nightloom version {} started in {} ms.</source>
        <translation>Nightloom version {} démarré en {} ms.</translation>
    </message>
    <message>
        <source>Starting new session...</source>
        <translation>Démarrage d&apos;une nouvelle session...</translation>
    </message>
    <message>
        <source>Restarting input scanner ...</source>
        <translation>Redémarrage du scanner d&apos;entrée ...</translation>
    </message>
    <message>
        <source>Input scanner started</source>
        <translation>Scanner d&apos;entrée démarré</translation>
    </message>
    <message>
        <source>Session start error: {}</source>
        <translation>Erreur au démarrage de la session : {}</translation>
    </message>
    <message>
        <source>Session running in mode {} with alignment {}</source>
        <translation>Session en cours en mode {} avec alignement {}</translation>
    </message>
    <message>
        <source>Input scanner stopped</source>
        <translation>Scanner d&apos;entrée arrêté</translation>
    </message>
    <message>
        <source>The session could not be saved ({}); the state saved before is kept</source>
        <translation>La session n&apos;a pas pu être enregistrée ({}) ; l&apos;état enregistré avant est conservé</translation>
    </message>
    <message>
        <source>Continuing the saved session: {} frames stacked</source>
        <translation>Reprise de la session enregistrée : {} images empilées</translation>
    </message>
    <message>
        <source>The field&apos;s size is not known (no WCS, pixel size or focal length): a frame pointing more than {} degree away is taken for a new target</source>
        <translation>La taille du champ n’est pas connue (ni WCS, ni taille de pixel, ni focale) : une image pointée à plus de {} degré est prise pour une nouvelle cible</translation>
    </message>
    <message>
        <source>The stack of {}, {} frames, is kept in {}</source>
        <translation>La pile de {}, {} images, est conservée dans {}</translation>
    </message>
    <message>
        <source>A new target, {}: the stack of {} is set aside and a new one starts</source>
        <translation>Nouvelle cible, {} : la pile de {} est mise de côté et une nouvelle commence</translation>
    </message>
    <message>
        <source>Session stopped</source>
        <translation>Session arrêtée</translation>
    </message>
    <message>
        <source>Session paused</source>
        <translation>Session en pause</translation>
    </message>
    <message>
        <source>* Full processing time for &apos;{}&apos; : {} s</source>
        <translation>* Durée totale de traitement de &apos;{}&apos; : {} s</translation>
    </message>
    <message>
        <source>Web server started. Reachable at {}</source>
        <translation>Serveur web démarré. Accessible à l&apos;adresse {}</translation>
    </message>
    <message>
        <source>A new pairing code is made: phones paired before must scan the QR code again</source>
        <translation>Un nouveau code d&apos;appairage est créé : les téléphones appairés auparavant doivent scanner à nouveau le code QR</translation>
    </message>
    <message>
        <source>Web server stopped</source>
        <translation>Serveur web arrêté</translation>
    </message>
    <message>
        <source>Missing {}</source>
        <translation>Pas de {}</translation>
    </message>
    <message>
        <source>Your {} does not exist :
{}</source>
        <translation>Votre {} n&apos;existe pas :
{}</translation>
    </message>
    <message>
        <source>Misplaced {}</source>
        <translation>Mauvais emplacement du {}</translation>
    </message>
    <message>
        <source>Your {} :
{}

must not be the same as or a subfolder of your {} :
{}</source>
        <translation>Votre {} :
{}

ne doit être ni identique à votre {}, ni l&apos;un de ses sous-dossiers :
{}</translation>
    </message>
    <message>
        <source>The bayer pattern defined in your preferences differs from the one present in current image. Preferred: {} vs image: {}. Debayering result may be wrong.</source>
        <translation>La matrice de Bayer définie dans vos préférences diffère de celle de l&apos;image courante. Préférences : {}, image : {}. Le dématriçage risque d&apos;être faux.</translation>
    </message>
    <message>
        <source>{} stopped</source>
        <translation>Étape {} arrêtée</translation>
    </message>
    <message>
        <source>Start {} on {}</source>
        <translation>Étape {} : début sur {}</translation>
    </message>
    <message>
        <source>End {} on {} in {} ms</source>
        <translation>Étape {} : fin sur {} en {} ms</translation>
    </message>
    <message>
        <source>Error applying process &apos;{}&apos; to image {} : {} *** Image will be ignored</source>
        <translation>Erreur du traitement &apos;{}&apos; sur l&apos;image {} : {} *** L&apos;image sera ignorée</translation>
    </message>
    <message>
        <source>Bayer pattern inconsistency. Light: {} vs Master dark: {}. Dark subtraction is SKIPPED</source>
        <translation>Matrices de Bayer incompatibles. Brute : {}, dark maître : {}. Soustraction du dark ANNULÉE</translation>
    </message>
    <message>
        <source>Bayer pattern inconsistency. Light: {} vs Master flat: {}. Flat division is SKIPPED</source>
        <translation>Matrices de Bayer incompatibles. Brute : {}, flat maître : {}. Division par le flat ANNULÉE</translation>
    </message>
    <message>
        <source>Calibration library: {} cannot be read and is skipped</source>
        <translation>Bibliothèque de calibration : {} est illisible et ignoré</translation>
    </message>
    <message>
        <source>Calibration library: {} {}</source>
        <translation>Bibliothèque de calibration : {} {}</translation>
    </message>
    <message>
        <source>Calibration library: {} is {} {} as read, the frame {} {}: it is not applied</source>
        <translation>Bibliothèque de calibration : {} est {} {} à la lecture, l&apos;image {} {} : il n&apos;est pas appliqué</translation>
    </message>
    <message>
        <source>Calibration library: no master dark in {} fits the frames ({}): they are stacked without dark subtraction</source>
        <translation>Bibliothèque de calibration : aucun dark maître de {} ne convient aux images ({}) : elles sont empilées sans soustraction du dark</translation>
    </message>
    <message>
        <source>Calibration library: no master flat in {} fits the frames ({}): they are stacked without flat division</source>
        <translation>Bibliothèque de calibration : aucun flat maître de {} ne convient aux images ({}) : elles sont empilées sans division par le flat</translation>
    </message>
    <message>
        <source>Calibration library: {} holds no light and is not applied</source>
        <translation>Bibliothèque de calibration : {} ne contient aucune lumière et n&apos;est pas appliqué</translation>
    </message>
    <message>
        <source>Could not read master dark {}. Dark subtraction is SKIPPED</source>
        <translation>Impossible de lire le dark maître {}. Soustraction du dark ANNULÉE</translation>
    </message>
    <message>
        <source>Data structure inconsistency. Light: {} vs Master dark: {}. Dark subtraction is SKIPPED</source>
        <translation>Structures de données incompatibles. Brute : {}, dark maître : {}. Soustraction du dark ANNULÉE</translation>
    </message>
    <message>
        <source>Dark &amp; Light data types mismatch detected. Light: {} vs Master dark: {}. Converting Dark...</source>
        <translation>Types de données différents entre dark et brute. Brute : {}, dark maître : {}. Conversion du dark...</translation>
    </message>
    <message>
        <source>Could not read master flat {}. Flat division is SKIPPED</source>
        <translation>Impossible de lire le flat maître {}. Division par le flat ANNULÉE</translation>
    </message>
    <message>
        <source>Data structure inconsistency. Light: {} vs Master flat: {}. Flat division is SKIPPED</source>
        <translation>Structures de données incompatibles. Brute : {}, flat maître : {}. Division par le flat ANNULÉE</translation>
    </message>
    <message>
        <source>Could not stack image {} : {}. Image is DISCARDED</source>
        <translation>Impossible d&apos;empiler l&apos;image {} : {}. Image REJETÉE</translation>
    </message>
    <message>
        <source>Image saved : {}</source>
        <translation>Image enregistrée : {}</translation>
    </message>
    <message>
        <source>Failed to save image : {}</source>
        <translation>Échec de l&apos;enregistrement de l&apos;image : {}</translation>
    </message>
    <message>
        <source>Error reading from file {} : {}</source>
        <translation>Erreur de lecture du fichier {} : {}</translation>
    </message>
    <message>
        <source>Successful image read from {}</source>
        <translation>Image lue avec succès depuis {}</translation>
    </message>
    <message>
        <source>Port number validation failed : {}</source>
        <translation>Échec de la validation du numéro de port : {}</translation>
    </message>
    <message>
        <source>Folder validation failed : {}</source>
        <translation>Échec de la validation des dossiers : {}</translation>
    </message>
    <message>
        <source>Master file validation failed : {}</source>
        <translation>Échec de la validation des fichiers maîtres : {}</translation>
    </message>
    <message>
        <source>Demo frames could not be simulated: {}</source>
        <translation>Les images de démonstration n&apos;ont pas pu être simulées : {}</translation>
    </message>
    <message>
        <source>Demo: simulated frames arrive in {} every {} s</source>
        <translation>Démo : des images simulées arrivent dans {} toutes les {} s</translation>
    </message>
    <message>
        <source>Demo: the last simulated frame is written</source>
        <translation>Démo : la dernière image simulée est écrite</translation>
    </message>
    <message>
        <source>Field not solved on a stack of {} frames: {}</source>
        <translation>Champ non résolu sur une pile de {} images : {}</translation>
    </message>
    <message>
        <source>Field solved in {} s: RA {} Dec {}, {} arcsec per pixel, {} by {} degrees, up {} degrees east of north</source>
        <translation>Champ résolu en {} s : AD {} Déc {}, {} secondes d&apos;arc par pixel, {} sur {} degrés, haut à {} degrés à l&apos;est du nord</translation>
    </message>
    <message>
        <source>The picture is mirrored: east and west are swapped</source>
        <translation>L&apos;image est inversée : l&apos;est et l&apos;ouest sont échangés</translation>
    </message>
    <message>
        <source>Exposure time {} s of {} is not usable: it counts as unknown</source>
        <translation>Le temps de pose de {} s de {} est inutilisable : il est compté comme inconnu</translation>
    </message>
    <message>
        <source>Unknown image save format &apos;{}&apos;: images are saved as jpg</source>
        <translation>Format d&apos;enregistrement d&apos;image inconnu « {} » : les images sont enregistrées en jpg</translation>
    </message>
    <message>
        <source>Master dark {} holds floating-point values up to {}, far beyond the 0 to 1 scale: they are subtracted as they stand, in ADU</source>
        <translation>Le dark maître {} contient des valeurs à virgule flottante allant jusqu&apos;à {}, bien au-delà de l&apos;échelle de 0 à 1 : elles sont soustraites telles quelles, en ADU</translation>
    </message>
    <message>
        <source>File {} holds the same pixels as {}: the frame is stacked once</source>
        <translation>Le fichier {} contient les mêmes pixels que {} : l&apos;image n&apos;est empilée qu&apos;une fois</translation>
    </message>
    <message>
        <source>File {} arrived late: read after all</source>
        <translation>Le fichier {} est arrivé en retard : il a finalement été lu</translation>
    </message>
    <message>
        <source>Skipped {} image files already in the scan folder</source>
        <translation>{} fichiers image déjà présents dans le dossier scanné ont été ignorés</translation>
    </message>
    <message>
        <source>Settings file: {}</source>
        <translation>Fichier de réglages : {}</translation>
    </message>
    <message>
        <source>No {} is set.
Choose it in the preferences, or set {} in the settings file {}</source>
        <translation>Aucun {} n&apos;est défini.
Choisissez-le dans les préférences, ou définissez {} dans le fichier de réglages {}</translation>
    </message>
    <message>
        <source>pre-process</source>
        <translation>pré-traitement</translation>
    </message>
    <message>
        <source>post-process</source>
        <translation>post-traitement</translation>
    </message>
    <message>
        <source>Stacking result</source>
        <translation>Résultat d&apos;empilement</translation>
    </message>
    <message>
        <source>Process result</source>
        <translation>Résultat traité</translation>
    </message>
    <message>
        <source>FILE : {}</source>
        <translation>FICHIER : {}</translation>
    </message>
    <message>
        <source>stack</source>
        <translation>empilement</translation>
    </message>
    <message>
        <source>save</source>
        <translation>enregistrement</translation>
    </message>
    <message>
        <source>Image {} is kept out of the stack: {}</source>
        <translation>L&apos;image {} est tenue hors de l&apos;empilement : {}</translation>
    </message>
    <message>
        <source>Another night: its frames are aligned on the saved stack&apos;s stars and judged against this night&apos;s own good frames, not against the other night&apos;s sky, seeing and transparency</source>
        <translation>Une autre nuit : ses poses sont alignées sur les étoiles de la pile enregistrée et jugées d&apos;après les bonnes poses de cette nuit, non d&apos;après le ciel, la turbulence et la transparence de l&apos;autre nuit</translation>
    </message>
    <message>
        <source>This night&apos;s first {} good frames are what its frames are judged against: {} stars, shining at {} of the light of the saved stack&apos;s reference</source>
        <translation>Les {} premières bonnes poses de cette nuit sont la mesure de ses poses : {} étoiles, qui brillent à {} de la lumière de la référence de la pile enregistrée</translation>
    </message>
    <message>
        <source>This night&apos;s first {} good frames are what its frames are judged against: {} stars</source>
        <translation>Les {} premières bonnes poses de cette nuit sont la mesure de ses poses : {} étoiles</translation>
    </message>
    <message>
        <source>Reference image {} is replaced by {}: {}</source>
        <translation>L&apos;image de référence {} est remplacée par {} : {}</translation>
    </message>
    <message>
        <source>last frame</source>
        <translation>dernière image</translation>
    </message>
    <message>
        <source>background extraction</source>
        <translation>extraction du fond de ciel</translation>
    </message>
    <message>
        <source>Final image {} could not be written: it is saved as {} instead</source>
        <translation>L&apos;image finale {} n&apos;a pas pu être écrite : elle est enregistrée sous {}</translation>
    </message>
    <message>
        <source>Image {} is not stacked: the session stopped before its turn</source>
        <translation>L&apos;image {} n&apos;est pas empilée : la session s&apos;est arrêtée avant son tour</translation>
    </message>
    <message>
        <source>Image {} is taken out of the stack</source>
        <translation>L&apos;image {} est retirée de l&apos;empilement</translation>
    </message>
    <message>
        <source>Master made: {}</source>
        <translation>Maître créé : {}</translation>
    </message>
    <message>
        <source>Read-only {}</source>
        <translation>Accès en écriture refusé : {}</translation>
    </message>
    <message>
        <source>Nightloom cannot write into your {} :
{}</source>
        <translation>Nightloom ne peut pas écrire dans votre {} :
{}</translation>
    </message>
</context>
<context>
    <name>AboutDialog</name>
    <message>
        <source>About Nightloom</source>
        <translation>À propos de Nightloom</translation>
    </message>
    <message>
        <source>Version :</source>
        <translation>Version :</translation>
    </message>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>&lt;b&gt;Nightloom&lt;/b&gt; - Astrophoto livestacking tool</source>
        <translation>&lt;b&gt;Nightloom&lt;/b&gt; - Outil d&apos;empilement en direct pour l&apos;astrophoto</translation>
    </message>
    <message>
        <source>Authors</source>
        <translation>Auteurs</translation>
    </message>
    <message>
        <source>&lt;b&gt;Authors:&lt;/b&gt;</source>
        <translation>&lt;b&gt;Auteurs :&lt;/b&gt;</translation>
    </message>
    <message>
        <source>The Nightloom team</source>
        <translation>L&apos;équipe Nightloom</translation>
    </message>
    <message>
        <source>&lt;b&gt;Contributors:&lt;/b&gt;</source>
        <translation>&lt;b&gt;Contributeurs :&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Nightloom beta testers :</source>
        <translation>Les bêta-testeurs de Nightloom :</translation>
    </message>
    <message>
        <source>testing at the eyepiece and behind the camera</source>
        <translation>essais à l&apos;oculaire et derrière la caméra</translation>
    </message>
    <message>
        <source>&lt;b&gt;Translators:&lt;/b&gt;</source>
        <translation>&lt;b&gt;Traducteurs :&lt;/b&gt;</translation>
    </message>
    <message>
        <source>The Nightloom team :</source>
        <translation>L&apos;équipe Nightloom :</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>russe</translation>
    </message>
    <message>
        <source>Thanks</source>
        <translation>Remerciements</translation>
    </message>
    <message>
        <source>&lt;b&gt;Tools and libraries:&lt;/b&gt;</source>
        <translation>&lt;b&gt;Outils et bibliothèques :&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Web Image viewer : OpenSeaDragon - &lt;a href=&quot;https://openseadragon.github.io/&quot;&gt;openseadragon.github.io&lt;/a&gt; (BSD 3-Clause)</source>
        <translation>Visionneuse d&apos;images web : OpenSeaDragon - &lt;a href=&quot;https://openseadragon.github.io/&quot;&gt;openseadragon.github.io&lt;/a&gt; (BSD 3 clauses)</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Nightloom comes with absolutely no warranty.&lt;br&gt;It is free software: you may share and change it&lt;br&gt;under the terms of its license.</source>
        <translation>Nightloom est fourni sans aucune garantie.&lt;br&gt;C&apos;est un logiciel libre : vous pouvez le partager et le modifier&lt;br&gt;selon les termes de sa licence.</translation>
    </message>
    <message>
        <source>Autostretch : after PixInsight&apos;s screen transfer function - &lt;a href=&quot;https://pixinsight.com/&quot;&gt;pixinsight.com&lt;/a&gt;</source>
        <translation>Étirement automatique : d&apos;après la « screen transfer function » de PixInsight - &lt;a href=&quot;https://pixinsight.com/&quot;&gt;pixinsight.com&lt;/a&gt;</translation>
    </message>
    <message>
        <source>User guide : &lt;a href=&quot;index.html&quot;&gt;Nightloom for observers&lt;/a&gt;</source>
        <translation>Guide de l&apos;utilisateur : &lt;a href=&quot;index.html&quot;&gt;Nightloom pour les observateurs&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Help : &lt;a href=&quot;troubleshooting.html&quot;&gt;when something goes wrong&lt;/a&gt;</source>
        <translation>Aide : &lt;a href=&quot;troubleshooting.html&quot;&gt;quand quelque chose ne va pas&lt;/a&gt;</translation>
    </message>
    <message>
        <source>License : &lt;a href=&quot;about.html#licence&quot;&gt;GNU General Public License, version 3 or later&lt;/a&gt;</source>
        <translation>Licence : &lt;a href=&quot;about.html#licence&quot;&gt;GNU General Public License, version 3 ou ultérieure&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Source code : &lt;a href=&quot;about.html#source&quot;&gt;how to get it&lt;/a&gt;</source>
        <translation>Code source : &lt;a href=&quot;about.html#source&quot;&gt;comment l&apos;obtenir&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Image alignment library : &lt;a href=&quot;about.html#stelmatch&quot;&gt;Stelmatch&lt;/a&gt;, part of Nightloom</source>
        <translation>Bibliothèque d&apos;alignement d&apos;images : &lt;a href=&quot;about.html#stelmatch&quot;&gt;Stelmatch&lt;/a&gt;, qui fait partie de Nightloom</translation>
    </message>
    <message>
        <source>Other libraries: see the &lt;a href=&quot;about.html#credits&quot;&gt;credits in the user guide&lt;/a&gt;</source>
        <translation>Autres bibliothèques : voir les &lt;a href=&quot;about.html#credits&quot;&gt;remerciements du guide de l&apos;utilisateur&lt;/a&gt;</translation>
    </message>
</context>
<context>
    <name>CalibrationLibrary</name>
    <message>
        <source>none</source>
        <translation>aucun</translation>
    </message>
    <message>
        <source>no such folder</source>
        <translation>dossier introuvable</translation>
    </message>
    <message>
        <source>unreadable</source>
        <translation>illisible</translation>
    </message>
    <message>
        <source>no masters in this folder yet</source>
        <translation>pas encore de maître dans ce dossier</translation>
    </message>
</context>
<context>
    <name>FrameQualityPlot</name>
    <message>
        <source>No frames yet</source>
        <translation>Aucune pose pour l&apos;instant</translation>
    </message>
    <message>
        <source>FWHM %1 px</source>
        <translation>FWHM %1 px</translation>
    </message>
    <message>
        <source>Sky %1</source>
        <translation>Ciel %1</translation>
    </message>
</context>
<context>
    <name>FrameTableModel</name>
    <message>
        <source>Calibrated by %1</source>
        <translation>Calibrée par %1</translation>
    </message>
    <message>
        <source>Against this night&apos;s first frames, whose stars shine at %1 of the reference&apos;s light</source>
        <translation>Rapportée aux premières poses de cette nuit, dont les étoiles brillent à %1 de la lumière de la référence</translation>
    </message>
    <message>
        <source>red %1, green %2, blue %3</source>
        <translation>rouge %1, vert %2, bleu %3</translation>
    </message>
    <message>
        <source>reference</source>
        <translation>référence</translation>
    </message>
    <message>
        <source>accepted</source>
        <translation>acceptée</translation>
    </message>
    <message>
        <source>rejected</source>
        <translation>rejetée</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>échec</translation>
    </message>
    <message>
        <source>dropped</source>
        <translation>retirée</translation>
    </message>
    <message>
        <source>duplicate</source>
        <translation>doublon</translation>
    </message>
    <message>
        <source>late</source>
        <translation>trop tard</translation>
    </message>
    <message>
        <source>Frame</source>
        <translation>Pose</translation>
    </message>
    <message>
        <source>The frame&apos;s file name</source>
        <translation>Le nom de fichier de la pose</translation>
    </message>
    <message>
        <source>Verdict</source>
        <translation>Verdict</translation>
    </message>
    <message>
        <source>What became of the frame; point at it for the reason</source>
        <translation>Ce que la pose est devenue ; pointez-la pour en voir la raison</translation>
    </message>
    <message>
        <source>FWHM px</source>
        <translation>FWHM px</translation>
    </message>
    <message>
        <source>Star size: the median full width at half maximum, in pixels</source>
        <translation>Taille des étoiles : largeur à mi-hauteur médiane, en pixels</translation>
    </message>
    <message>
        <source>FWHM ″</source>
        <translation>FWHM ″</translation>
    </message>
    <message>
        <source>Star size on the sky, in arcseconds, when the pixel scale is known</source>
        <translation>Taille des étoiles sur le ciel, en secondes d&apos;arc, quand l&apos;échantillonnage est connu</translation>
    </message>
    <message>
        <source>Ecc.</source>
        <translation>Exc.</translation>
    </message>
    <message>
        <source>Median eccentricity of the stars: 0 round, towards 1 trailed</source>
        <translation>Excentricité médiane des étoiles : 0 rondes, vers 1 filées</translation>
    </message>
    <message>
        <source>Stars</source>
        <translation>Étoiles</translation>
    </message>
    <message>
        <source>Stars found in the frame</source>
        <translation>Étoiles trouvées dans la pose</translation>
    </message>
    <message>
        <source>Sky</source>
        <translation>Ciel</translation>
    </message>
    <message>
        <source>Sky background level (grey, or red/green/blue)</source>
        <translation>Niveau du fond de ciel (gris, ou rouge/vert/bleu)</translation>
    </message>
    <message>
        <source>Noise</source>
        <translation>Bruit</translation>
    </message>
    <message>
        <source>Sky noise per pixel (grey, or red/green/blue)</source>
        <translation>Bruit du ciel par pixel (gris, ou rouge/vert/bleu)</translation>
    </message>
    <message>
        <source>Matches</source>
        <translation>Appariements</translation>
    </message>
    <message>
        <source>Star patterns matched with the reference frame</source>
        <translation>Motifs d&apos;étoiles appariés avec la pose de référence</translation>
    </message>
    <message>
        <source>Shift px</source>
        <translation>Décalage px</translation>
    </message>
    <message>
        <source>Shift from the reference frame, x and y, in pixels</source>
        <translation>Décalage par rapport à la pose de référence, x et y, en pixels</translation>
    </message>
    <message>
        <source>Rot. °</source>
        <translation>Rot. °</translation>
    </message>
    <message>
        <source>Rotation from the reference frame, in degrees</source>
        <translation>Rotation par rapport à la pose de référence, en degrés</translation>
    </message>
    <message>
        <source>Transp.</source>
        <translation>Transp.</translation>
    </message>
    <message>
        <source>Transparency: the light of the stars against the reference frame&apos;s; under 1 through clouds, haze or dew</source>
        <translation>Transparence : la lumière des étoiles rapportée à celle de la pose de référence ; sous 1 à travers les nuages, la brume ou la buée</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Heure</translation>
    </message>
    <message>
        <source>When the frame came into the scan folder; point at it for the frame</source>
        <translation>Quand l&apos;image est arrivée dans le dossier de scan ; pointez-la pour voir laquelle</translation>
    </message>
</context>
<context>
    <name>FramesPanel</name>
    <message>
        <source>Each filter&apos;s stack: its frames and their exposure</source>
        <translation>La pile de chaque filtre : ses images et leur exposition</translation>
    </message>
    <message>
        <source>A stack continued on another night: what it held, and what tonight&apos;s frames are judged against</source>
        <translation>Une pile continuée une autre nuit : ce qu&apos;elle contenait, et ce d&apos;après quoi les poses de cette nuit sont jugées</translation>
    </message>
    <message>
        <source>Earlier nights: %1 frames, %2</source>
        <translation>Nuits précédentes : %1 poses, %2</translation>
    </message>
    <message>
        <source>Judged against tonight&apos;s first frames (light %1)</source>
        <translation>Jugées d&apos;après les premières poses de cette nuit (lumière %1)</translation>
    </message>
    <message>
        <source>Tonight&apos;s frames are judged against tonight&apos;s own first good frames, whose stars shine at %1 of the light of the stack&apos;s reference: a night hazier than the first loses no frame, and a passing cloud is still kept out</source>
        <translation>Les poses de cette nuit sont jugées d&apos;après ses propres premières bonnes poses, dont les étoiles brillent à %1 de la lumière de la référence de la pile : une nuit plus voilée que la première ne perd aucune pose, et un nuage qui passe reste écarté</translation>
    </message>
    <message>
        <source>Judged against tonight&apos;s first frames</source>
        <translation>Jugées d&apos;après les premières poses de cette nuit</translation>
    </message>
    <message>
        <source>%1: %2 frames, %3</source>
        <translation>%1 : %2 images, %3</translation>
    </message>
    <message>
        <source>no filter</source>
        <translation>sans filtre</translation>
    </message>
    <message>
        <source>Star size of the newest stacked frame</source>
        <translation>Taille des étoiles de la dernière pose empilée</translation>
    </message>
    <message>
        <source>FWHM –</source>
        <translation>FWHM –</translation>
    </message>
    <message>
        <source>FWHM %1 px</source>
        <translation>FWHM %1 px</translation>
    </message>
    <message>
        <source>FWHM %1 px
%2″</source>
        <translation>FWHM %1 px
%2″</translation>
    </message>
    <message>
        <source>follow</source>
        <translation>suivre</translation>
    </message>
    <message>
        <source>Keep the newest frame in sight as frames arrive</source>
        <translation>Garder la pose la plus récente en vue à l&apos;arrivée des poses</translation>
    </message>
    <message>
        <source>Quality gate</source>
        <translation>Contrôle de qualité</translation>
    </message>
    <message>
        <source>Keep blurred and clouded frames out of the stack</source>
        <translation>Écarter de l&apos;empilement les poses floues ou voilées</translation>
    </message>
    <message>
        <source>FWHM ≤</source>
        <translation>FWHM ≤</translation>
    </message>
    <message>
        <source>Transparency ≥</source>
        <translation>Transparence ≥</translation>
    </message>
    <message>
        <source>A frame is kept out when its stars are this many times wider than the night&apos;s median</source>
        <translation>Une pose est écartée quand ses étoiles sont autant de fois plus larges que la médiane de la nuit</translation>
    </message>
    <message>
        <source>A frame is kept out when its stars give less of their light than in the first frame</source>
        <translation>Une pose est écartée quand ses étoiles donnent moins de leur lumière que dans la première pose</translation>
    </message>
    <message>
        <source>Frames in the stack</source>
        <translation>Poses dans l&apos;empilement</translation>
    </message>
    <message>
        <source>Frames the quality gate kept out of the stack</source>
        <translation>Poses que le filtre de qualité a tenues hors de l&apos;empilement</translation>
    </message>
    <message>
        <source>Frames that could not be stacked (no alignment, another size)</source>
        <translation>Poses qui n&apos;ont pas pu être empilées (pas d&apos;alignement, autre taille)</translation>
    </message>
    <message>
        <source>Take the newest stacked frame out of the stack again (a bump, a car&apos;s lights)</source>
        <translation>Retirer de l&apos;empilement la dernière pose empilée (un choc, des phares de voiture)</translation>
    </message>
    <message>
        <source>Drop last frame</source>
        <translation>Retirer la dernière pose</translation>
    </message>
    <message>
        <source>Star size (FWHM) and sky level of every frame of the session: dots were stacked, crosses were kept out</source>
        <translation>Taille des étoiles (FWHM) et niveau du ciel de chaque pose de la session : les points ont été empilés, les croix tenues à l&apos;écart</translation>
    </message>
    <message>
        <source>Accepted: %1</source>
        <translation>Acceptées : %1</translation>
    </message>
    <message>
        <source>Rejected: %1</source>
        <translation>Rejetées : %1</translation>
    </message>
    <message>
        <source>Failed: %1</source>
        <translation>Échecs : %1</translation>
    </message>
</context>
<context>
    <name>HistogramView</name>
    <message>
        <source>%1 px (%2 %)</source>
        <translation>%1 px (%2 %)</translation>
    </message>
    <message>
        <source>Black: </source>
        <translation>Noir : </translation>
    </message>
    <message>
        <source>White: </source>
        <translation>Blanc : </translation>
    </message>
</context>
<context>
    <name>I18n</name>
    <message>
        <source>Palette of the filters&apos; stacks</source>
        <translation>Palette des piles par filtre</translation>
    </message>
    <message>
        <source>sum</source>
        <translation>somme</translation>
    </message>
    <message>
        <source>mean</source>
        <translation>moyenne</translation>
    </message>
    <message>
        <source>busy</source>
        <translation>occupé</translation>
    </message>
    <message>
        <source>scanner</source>
        <translation>scanner</translation>
    </message>
    <message>
        <source>of</source>
        <translation>de</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>Profil</translation>
    </message>
    <message>
        <source>Visual</source>
        <translation>Visuel</translation>
    </message>
    <message>
        <source>starting...</source>
        <translation>démarrage...</translation>
    </message>
    <message>
        <source>stopping...</source>
        <translation>arrêt...</translation>
    </message>
    <message>
        <source>running</source>
        <comment>gender m</comment>
        <translation>en marche</translation>
    </message>
    <message>
        <source>running</source>
        <comment>gender f</comment>
        <translation>en marche</translation>
    </message>
    <message>
        <source>stopped</source>
        <comment>gender m</comment>
        <translation>arrêté</translation>
    </message>
    <message>
        <source>stopped</source>
        <comment>gender f</comment>
        <translation>arrêtée</translation>
    </message>
    <message>
        <source>paused</source>
        <translation>en pause</translation>
    </message>
    <message>
        <source>web server</source>
        <translation>serveur web</translation>
    </message>
    <message>
        <source>stack size</source>
        <translation>taille de l&apos;empilement</translation>
    </message>
    <message>
        <source>Session</source>
        <translation>Session</translation>
    </message>
    <message>
        <source>scan folder</source>
        <translation>dossier de scan</translation>
    </message>
    <message>
        <source>work folder</source>
        <translation>dossier de travail</translation>
    </message>
    <message>
        <source>web folder</source>
        <translation>dossier web</translation>
    </message>
    <message>
        <source>Red level</source>
        <translation>Niveau du rouge</translation>
    </message>
    <message>
        <source>Green level</source>
        <translation>Niveau du vert</translation>
    </message>
    <message>
        <source>Blue level</source>
        <translation>Niveau du bleu</translation>
    </message>
    <message>
        <source>Color saturation</source>
        <translation>Saturation des couleurs</translation>
    </message>
    <message>
        <source>RGB balance active</source>
        <translation>Balance RGB active</translation>
    </message>
    <message>
        <source>Neutral sky: the sky background made grey</source>
        <translation>Ciel neutre : le fond du ciel rendu gris</translation>
    </message>
    <message>
        <source>Black clipping</source>
        <translation>Écrêtage des noirs</translation>
    </message>
    <message>
        <source>Midtones level</source>
        <translation>Niveau des tons moyens</translation>
    </message>
    <message>
        <source>White clipping</source>
        <translation>Écrêtage des blancs</translation>
    </message>
    <message>
        <source>Levels active</source>
        <translation>Niveaux actifs</translation>
    </message>
    <message>
        <source>Autostretch strength</source>
        <translation>Force de l&apos;étirement automatique</translation>
    </message>
    <message>
        <source>Autostretch active</source>
        <translation>Étirement automatique actif</translation>
    </message>
    <message>
        <source>Background extraction active</source>
        <translation>Extraction du fond de ciel active</translation>
    </message>
    <message>
        <source>Background surface degree</source>
        <translation>Degré de la surface du fond de ciel</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Field not solved</source>
        <translation>Champ non résolu</translation>
    </message>
    <message>
        <source>Centre (J2000): RA {} ({}°), Dec {} ({}°)</source>
        <translation>Centre (J2000) : AD {} ({}°), Déc {} ({}°)</translation>
    </message>
    <message>
        <source>Pixel scale: {} arcseconds</source>
        <translation>Échelle : {} secondes d&apos;arc par pixel</translation>
    </message>
    <message>
        <source>Field: {} by {} degrees</source>
        <translation>Champ : {} sur {} degrés</translation>
    </message>
    <message>
        <source>The picture&apos;s up points {} degrees east of north</source>
        <translation>Le haut de l&apos;image pointe à {} degrés à l&apos;est du nord</translation>
    </message>
    <message>
        <source>Mirrored: east and west are swapped</source>
        <translation>Inversée : l&apos;est et l&apos;ouest sont échangés</translation>
    </message>
    <message>
        <source>Not mirrored</source>
        <translation>Non inversée</translation>
    </message>
    <message>
        <source>In the field: {}</source>
        <translation>Dans le champ : {}</translation>
    </message>
    <message>
        <source>Field</source>
        <translation>Champ</translation>
    </message>
    <message>
        <source>The image server is still stopping: it can be started again once it has stopped</source>
        <translation>Le serveur d&apos;images est encore en train de s&apos;arrêter : il pourra être redémarré une fois arrêté</translation>
    </message>
    <message>
        <source>Create launcher</source>
        <translation>Créer un lanceur</translation>
    </message>
    <message>
        <source>Add Nightloom to your system menu, among the graphics apps?
The menu entry will start %1</source>
        <translation>Ajouter Nightloom au menu de votre système, parmi les applications graphiques ?
L&apos;entrée du menu lancera %1</translation>
    </message>
    <message>
        <source>Nightloom launcher created / updated.</source>
        <translation>Lanceur Nightloom créé / mis à jour.</translation>
    </message>
    <message>
        <source>You&apos;ll find Nightloom with the graphics apps</source>
        <translation>Vous trouverez Nightloom parmi les applications graphiques</translation>
    </message>
    <message>
        <source>Welcome to Nightloom</source>
        <translation>Bienvenue dans Nightloom</translation>
    </message>
    <message>
        <source>It appears this is your first use of Nightloom. Welcome !</source>
        <translation>Il semble que ce soit votre première utilisation de Nightloom. Bienvenue !</translation>
    </message>
    <message>
        <source>Nightloom stacks the frames your capture program writes into a folder: the scan folder. Its results go to the work folder.</source>
        <translation>Nightloom empile les images que votre logiciel d’acquisition écrit dans un dossier : le dossier de scan. Ses résultats vont dans le dossier de travail.</translation>
    </message>
    <message>
        <source>Try the demo to watch a session on simulated frames, with folders of its own and your settings left alone, or open the preferences to set the Scan and Work folders.</source>
        <translation>Essayez la démo pour voir une session sur des images simulées, avec ses propres dossiers et sans toucher à vos réglages, ou ouvrez les préférences pour choisir les dossiers de scan et de travail.</translation>
    </message>
    <message>
        <source>Try the demo</source>
        <translation>Essayer la démo</translation>
    </message>
    <message>
        <source>Open the preferences</source>
        <translation>Ouvrir les préférences</translation>
    </message>
    <message>
        <source>Total stack exp. time: {}</source>
        <translation>Temps de pose total : {}</translation>
    </message>
    <message>
        <source>Total frame proc. time: {} s</source>
        <translation>Temps de traitement de l&apos;image : {} s</translation>
    </message>
    <message>
        <source>Session cannot start

</source>
        <translation>La session ne peut pas démarrer

</translation>
    </message>
    <message>
        <source>Do you want to fix the issue in Nightloom preferences ?</source>
        <translation>Voulez-vous corriger le problème dans les préférences de Nightloom ?</translation>
    </message>
    <message>
        <source>Session start aborted</source>
        <translation>Démarrage de la session annulé</translation>
    </message>
    <message>
        <source>Your settings could not be saved

Details : {}</source>
        <translation>Vos réglages n&apos;ont pas pu être enregistrés

Détails : {}</translation>
    </message>
    <message>
        <source>Port {} is already in use.</source>
        <translation>Le port {} est déjà utilisé.</translation>
    </message>
    <message>
        <source>Could not start web server</source>
        <translation>Impossible de démarrer le serveur web</translation>
    </message>
    <message>
        <source>Change server port number in preferences and start server again</source>
        <translation>Changez le numéro de port du serveur dans les préférences et redémarrez le serveur</translation>
    </message>
    <message>
        <source>Web server access is limited</source>
        <translation>L&apos;accès au serveur web est limité</translation>
    </message>
    <message>
        <source>Web server IP address is 127.0.0.1.

Server won&apos;t be reachable by other machines. Please check your network connection</source>
        <translation>L&apos;adresse IP du serveur web est 127.0.0.1.

Le serveur ne sera pas accessible depuis d&apos;autres machines. Vérifiez votre connexion réseau</translation>
    </message>
    <message>
        <source>Last frame, not the stack</source>
        <translation>Dernière pose, pas l&apos;empilement</translation>
    </message>
    <message>
        <source>Last frame: waiting for the next one; this is the stack</source>
        <translation>Dernière pose : en attente de la prochaine ; ceci est l&apos;empilement</translation>
    </message>
    <message>
        <source>Exp. {}</source>
        <translation>Pose {}</translation>
    </message>
    <message>
        <source>{} s/frame</source>
        <translation>{} s/image</translation>
    </message>
    <message>
        <source>Stack: {}</source>
        <translation>Pile : {}</translation>
    </message>
</context>
<context>
    <name>MakeMasterDialog</name>
    <message>
        <source>Make master</source>
        <translation>Créer un maître</translation>
    </message>
    <message>
        <source>Kind</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>Dark</translation>
    </message>
    <message>
        <source>Flat</source>
        <translation>Flat</translation>
    </message>
    <message>
        <source>Bias</source>
        <translation>Bias</translation>
    </message>
    <message>
        <source>Dark flat</source>
        <translation>Dark de flat</translation>
    </message>
    <message>
        <source>Frames folder</source>
        <translation>Dossier des poses</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Bias or dark flat to take off</source>
        <translation>Bias ou dark de flat à retirer</translation>
    </message>
    <message>
        <source>none</source>
        <translation>aucun</translation>
    </message>
    <message>
        <source>Master file</source>
        <translation>Fichier maître</translation>
    </message>
    <message>
        <source>Make</source>
        <translation>Créer</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>%1 frames</source>
        <translation>%1 poses</translation>
    </message>
    <message>
        <source>gain %1</source>
        <translation>gain %1</translation>
    </message>
    <message>
        <source>%1 hot pixels</source>
        <translation>%1 pixels chauds</translation>
    </message>
</context>
<context>
    <name>PreferencesDialog</name>
    <message>
        <source>Your {} does not exist :
{}</source>
        <translation>Votre {} n&apos;existe pas :
{}</translation>
    </message>
    <message>
        <source>Your {} :
{}

must not be the same as or a subfolder of your scan folder :
{}</source>
        <translation>Votre {} :
{}

ne doit être ni votre dossier de scan, ni l&apos;un de ses sous-dossiers :
{}</translation>
    </message>
    <message>
        <source>Choose your {} or switch it off</source>
        <translation>Choisissez votre {} ou désactivez-le</translation>
    </message>
    <message>
        <source>Your {} is not a readable image :
{}</source>
        <translation>Votre {} n&apos;est pas une image lisible :
{}</translation>
    </message>
    <message>
        <source>Your master dark ({}) and master flat ({}) do not have the same size</source>
        <translation>Votre dark maître ({}) et votre flat maître ({}) n&apos;ont pas la même taille</translation>
    </message>
    <message>
        <source>Select scan folder</source>
        <translation>Sélectionnez le dossier de scan</translation>
    </message>
    <message>
        <source>Select work folder</source>
        <translation>Sélectionnez le dossier de travail</translation>
    </message>
    <message>
        <source>Select web folder</source>
        <translation>Sélectionnez le dossier web</translation>
    </message>
    <message>
        <source>Select master dark file</source>
        <translation>Sélectionnez le fichier du dark maître</translation>
    </message>
    <message>
        <source>Select master flat file</source>
        <translation>Sélectionnez le fichier du flat maître</translation>
    </message>
    <message>
        <source>Web server port number must be a number between 1024 and 65535</source>
        <translation>Le numéro de port du serveur web doit être un nombre compris entre 1024 et 65535</translation>
    </message>
    <message>
        <source>Port {} is already in use by another program</source>
        <translation>Le port {} est déjà utilisé par un autre programme</translation>
    </message>
    <message>
        <source>master dark</source>
        <translation>dark maître</translation>
    </message>
    <message>
        <source>master flat</source>
        <translation>flat maître</translation>
    </message>
    <message>
        <source>Wrong value</source>
        <translation>Valeur incorrecte</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>Profil</translation>
    </message>
    <message>
        <source>Debug logs</source>
        <translation>Journaux de débogage</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Langue</translation>
    </message>
    <message>
        <source>Restart needed</source>
        <translation>Redémarrage nécessaire</translation>
    </message>
    <message>
        <source>You need to restart Nightloom for these changes to take effect :

</source>
        <translation>Redémarrez Nightloom pour que ces changements prennent effet :

</translation>
    </message>
    <message>
        <source>Select calibration library folder</source>
        <translation>Sélectionnez le dossier de la bibliothèque de calibration</translation>
    </message>
</context>
<context>
    <name>PrefsDialog</name>
    <message>
        <source>Nightloom preferences</source>
        <translation>Préférences de Nightloom</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Général</translation>
    </message>
    <message>
        <source>Scanner</source>
        <translation>Scanner</translation>
    </message>
    <message>
        <source>&amp;Scan folder...</source>
        <translation>Dossier de &amp;scan...</translation>
    </message>
    <message>
        <source>Memory use</source>
        <translation>Utilisation de la mémoire</translation>
    </message>
    <message>
        <source>Greedy</source>
        <translation>Gourmand</translation>
    </message>
    <message>
        <source>Unfair</source>
        <translation>Injuste</translation>
    </message>
    <message>
        <source>Fair</source>
        <translation>Équitable</translation>
    </message>
    <message>
        <source>Scared</source>
        <translation>Craintif</translation>
    </message>
    <message>
        <source>Core - restart needed</source>
        <translation>Cœur - redémarrage nécessaire</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>Profil</translation>
    </message>
    <message>
        <source>&amp;Electronically Assisted Astronomy</source>
        <translation>&amp;Astronomie assistée électroniquement</translation>
    </message>
    <message>
        <source>Astro&amp;photo Session Monitoring</source>
        <translation>Suivi de session astro&amp;photo</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Langue</translation>
    </message>
    <message>
        <source>System</source>
        <translation>Système</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>Données</translation>
    </message>
    <message>
        <source>Detailed &amp;logs</source>
        <translation>&amp;Journaux détaillés</translation>
    </message>
    <message>
        <source>&amp;Usage stats</source>
        <translation>Statisti&amp;ques d&apos;utilisation</translation>
    </message>
    <message>
        <source>Process</source>
        <translation>Traitement</translation>
    </message>
    <message>
        <source>Preprocess</source>
        <translation>Prétraitement</translation>
    </message>
    <message>
        <source>Hot pixels</source>
        <translation>Pixels chauds</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>&amp;Retirer</translation>
    </message>
    <message>
        <source>Dark subtraction</source>
        <translation>Soustraction du dark</translation>
    </message>
    <message>
        <source>&amp;Active</source>
        <translation>Acti&amp;vée</translation>
    </message>
    <message>
        <source>Master &amp;dark...</source>
        <translation>Dark &amp;maître...</translation>
    </message>
    <message>
        <source>Flat calibration</source>
        <translation>Correction par le flat</translation>
    </message>
    <message>
        <source>A&amp;ctive</source>
        <translation>A&amp;ctivée</translation>
    </message>
    <message>
        <source>Master &amp;flat...</source>
        <translation>&amp;Flat maître...</translation>
    </message>
    <message>
        <source>Debayering</source>
        <translation>Dématriçage</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>Sortie</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Enregistrement</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>T&amp;IFF</source>
        <translation>T&amp;IFF</translation>
    </message>
    <message>
        <source>PN&amp;G</source>
        <translation>PN&amp;G</translation>
    </message>
    <message>
        <source>&amp;JPEG</source>
        <translation>JP&amp;EG</translation>
    </message>
    <message>
        <source>Output folders</source>
        <translation>Dossiers de sortie</translation>
    </message>
    <message>
        <source>&amp;Work folder...</source>
        <translation>Dossier de &amp;travail...</translation>
    </message>
    <message>
        <source>We&amp;b folder...</source>
        <translation>Dossier &amp;web...</translation>
    </message>
    <message>
        <source>Autosave</source>
        <translation>Enregistrement automatique</translation>
    </message>
    <message>
        <source>Save processed image to disk when stopping a running session. Can be overridden at runtime</source>
        <translation>Enregistre l&apos;image traitée sur le disque à l&apos;arrêt d&apos;une session en cours. Modifiable au moment de l&apos;arrêt</translation>
    </message>
    <message>
        <source>Server</source>
        <translation>Serveur</translation>
    </message>
    <message>
        <source>1024 to 65535</source>
        <translation>1024 à 65535</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Dedicacted web f&amp;older</source>
        <translation>Dossier web dé&amp;dié</translation>
    </message>
    <message>
        <source>&amp;Timestamped result on session stop</source>
        <translation>Résultat &amp;horodaté à l&apos;arrêt de la session</translation>
    </message>
    <message>
        <source>Port &amp;number</source>
        <translation>&amp;Numéro de port</translation>
    </message>
    <message>
        <source>Background extraction</source>
        <translation>Extraction du fond de ciel</translation>
    </message>
    <message>
        <source>Remove the sky gradient and colour cast</source>
        <translation>Retirer le gradient et la dominante de couleur du ciel</translation>
    </message>
    <message>
        <source>Starting value of the processing panel&apos;s Background extraction group</source>
        <translation>Valeur de départ du groupe Extraction du fond de ciel du panneau de traitement</translation>
    </message>
    <message>
        <source>Surface degree</source>
        <translation>Degré de la surface</translation>
    </message>
    <message>
        <source>Also save the linear stack with its background removed (FITS)</source>
        <translation>Enregistrer aussi l&apos;empilement linéaire avec son fond retiré (FITS)</translation>
    </message>
    <message>
        <source>Frame quality</source>
        <translation>Qualité des poses</translation>
    </message>
    <message>
        <source>Quality gate</source>
        <translation>Filtre de qualité</translation>
    </message>
    <message>
        <source>Whether frames that fail the limits below are kept out of the stack</source>
        <translation>Si les poses hors des limites ci-dessous sont tenues hors de l&apos;empilement</translation>
    </message>
    <message>
        <source>As the profile has it (on in both)</source>
        <translation>Selon le profil (activé dans les deux)</translation>
    </message>
    <message>
        <source>Always on</source>
        <translation>Toujours activé</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Désactivé</translation>
    </message>
    <message>
        <source>Star size (FWHM) above the running median, times</source>
        <translation>Taille des étoiles (FWHM) au-delà de la médiane courante, fois</translation>
    </message>
    <message>
        <source>A frame whose stars are this many times larger than the session&apos;s median so far is kept out (focus drift, wind, a bump)</source>
        <translation>Une pose dont les étoiles sont autant de fois plus grandes que la médiane de la session jusque-là est tenue à l&apos;écart (dérive de mise au point, vent, choc)</translation>
    </message>
    <message>
        <source>Stars fewer than the reference frame&apos;s, times</source>
        <translation>Étoiles moins nombreuses que dans la pose de référence, fois</translation>
    </message>
    <message>
        <source>A frame showing less than this share of the reference frame&apos;s stars is kept out (clouds, dew)</source>
        <translation>Une pose montrant moins que cette part des étoiles de la pose de référence est tenue à l&apos;écart (nuages, buée)</translation>
    </message>
    <message>
        <source>Sky brighter than the running median, times</source>
        <translation>Ciel plus lumineux que la médiane courante, fois</translation>
    </message>
    <message>
        <source>A frame whose sky is this many times brighter than the session&apos;s median so far is kept out (clouds lit by the town, dawn, headlights)</source>
        <translation>Une pose dont le ciel est autant de fois plus lumineux que la médiane de la session jusque-là est tenue à l&apos;écart (nuages éclairés par la ville, aube, phares)</translation>
    </message>
    <message>
        <source>Optics, for star sizes in arcseconds</source>
        <translation>Optique, pour la taille des étoiles en secondes d&apos;arc</translation>
    </message>
    <message>
        <source>Camera pixel size</source>
        <translation>Taille des pixels de la caméra</translation>
    </message>
    <message>
        <source>For star sizes in arcseconds, when the frames do not tell it</source>
        <translation>Pour la taille des étoiles en secondes d&apos;arc, quand les poses ne l&apos;indiquent pas</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>inconnue</translation>
    </message>
    <message>
        <source> µm</source>
        <translation> µm</translation>
    </message>
    <message>
        <source>Focal length</source>
        <translation>Focale</translation>
    </message>
    <message>
        <source>For star sizes in arcseconds, when the frames do not tell it (with reducer or barlow)</source>
        <translation>Pour la taille des étoiles en secondes d&apos;arc, quand les poses ne l&apos;indiquent pas (avec réducteur ou barlow)</translation>
    </message>
    <message>
        <source> mm</source>
        <translation> mm</translation>
    </message>
    <message>
        <source>Calibration library</source>
        <translation>Bibliothèque de calibration</translation>
    </message>
    <message>
        <source>Librar&amp;y folder...</source>
        <translation>Dossier de la &amp;bibliothèque...</translation>
    </message>
    <message>
        <source>none: only the master files of the Process tab</source>
        <translation>aucune : seuls les fichiers maîtres de l&apos;onglet Traitement</translation>
    </message>
    <message>
        <source>Each frame is calibrated by the masters here that fit it (size, Bayer pattern, binning, gain, exposure, temperature, filter), unless a master file of the Process tab is active.</source>
        <translation>Chaque pose est calibrée par les maîtres d&apos;ici qui lui conviennent (taille, matrice de Bayer, binning, gain, temps de pose, température, filtre), sauf si un fichier maître de l&apos;onglet Traitement est actif.</translation>
    </message>
    <message>
        <source>Master</source>
        <translation>Maître</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>Figures</source>
        <translation>Caractéristiques</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>Dossiers</translation>
    </message>
</context>
<context>
    <name>SaveWaitDialog</name>
    <message>
        <source>Saving remaining images</source>
        <translation>Enregistrement des images restantes</translation>
    </message>
    <message>
        <source>Please wait while all images are saved to disk</source>
        <translation>Veuillez patienter pendant l&apos;enregistrement de toutes les images sur le disque</translation>
    </message>
    <message>
        <source>Number of remaining images to save :</source>
        <translation>Nombre d&apos;images restant à enregistrer :</translation>
    </message>
    <message>
        <source>Discard unsaved images and quit</source>
        <translation>Abandonner les images non enregistrées et quitter</translation>
    </message>
</context>
<context>
    <name>SessionStopDialog</name>
    <message>
        <source>Session stop</source>
        <translation>Arrêt de la session</translation>
    </message>
    <message>
        <source>Stopping the current session will reset the stack and all image enhancements.</source>
        <translation>Arrêter la session en cours réinitialisera l&apos;empilement et toutes les améliorations de l&apos;image.</translation>
    </message>
    <message>
        <source>Are you sure you want to stop the current session ?</source>
        <translation>Voulez-vous vraiment arrêter la session en cours ?</translation>
    </message>
    <message>
        <source>Timestamped result on session &amp;stop</source>
        <translation>Résultat horodaté à l&apos;arrêt de la &amp;session</translation>
    </message>
</context>
<context>
    <name>UserGuide</name>
    <message>
        <source>en</source>
        <comment>Language code of the user guide pages to open: their file names carry it (first-night.fr.html)</comment>
        <translation>fr</translation>
    </message>
    <message>
        <source>User guide</source>
        <translation>Guide de l&apos;utilisateur</translation>
    </message>
    <message>
        <source>The user guide is not installed. The package puts it in /usr/share/doc/nightloom/guide.</source>
        <translation>Le guide de l&apos;utilisateur n&apos;est pas installé. Le paquet le place dans /usr/share/doc/nightloom/guide.</translation>
    </message>
    <message>
        <source>No web browser could be started. The page is:
%1</source>
        <translation>Aucun navigateur web n&apos;a pu être lancé. La page est :
%1</translation>
    </message>
    <message>
        <source>Copy the address</source>
        <translation>Copier l&apos;adresse</translation>
    </message>
</context>
<context>
    <name>nightloom::MakeMasterDialog</name>
    <message>
        <source>Folder of calibration frames</source>
        <translation>Dossier des poses de calibration</translation>
    </message>
    <message>
        <source>Master bias or dark flat</source>
        <translation>Bias maître ou dark de flat</translation>
    </message>
    <message>
        <source>FITS files (*.fits *.fit *.fts)</source>
        <translation>Fichiers FITS (*.fits *.fit *.fts)</translation>
    </message>
    <message>
        <source>No FITS frames in %1</source>
        <translation>Aucune pose FITS dans %1</translation>
    </message>
    <message>
        <source>Choose the master&apos;s file</source>
        <translation>Choisissez le fichier du maître</translation>
    </message>
    <message>
        <source>Combining %1 frames...</source>
        <translation>Combinaison de %1 poses...</translation>
    </message>
    <message>
        <source>Cancelled: nothing was written</source>
        <translation>Annulé : rien n&apos;a été écrit</translation>
    </message>
    <message>
        <source>Master made: %1</source>
        <translation>Maître créé : %1</translation>
    </message>
</context>
<context>
    <name>stack_window</name>
    <message>
        <source>Continue a saved stack...</source>
        <translation>Continuer une pile enregistrée...</translation>
    </message>
    <message>
        <source>Filters</source>
        <translation>Filtres</translation>
    </message>
    <message>
        <source>Palette</source>
        <translation>Palette</translation>
    </message>
    <message>
        <source>How the stacks of frames taken through filters make the colour picture: auto picks from the filters present</source>
        <translation>Comment les piles des images prises à travers des filtres forment l&apos;image en couleurs : auto choisit d&apos;après les filtres présents</translation>
    </message>
    <message>
        <source>Neutral sky</source>
        <translation>Ciel neutre</translation>
    </message>
    <message>
        <source>Balance the colours so that the sky background is grey; the levels above act on top of it</source>
        <translation>Équilibrer les couleurs pour que le fond du ciel soit gris ; les niveaux ci-dessus s&apos;y ajoutent</translation>
    </message>
    <message>
        <source>O</source>
        <translation>O</translation>
    </message>
    <message>
        <source>&amp;Annotations</source>
        <translation>&amp;Annotations</translation>
    </message>
    <message>
        <source>Show / hide the names of the catalogued objects on the stack, once its field is solved</source>
        <translation>Afficher / masquer les noms des objets catalogués sur la pile, une fois son champ résolu</translation>
    </message>
    <message>
        <source>&amp;Field</source>
        <translation>&amp;Champ</translation>
    </message>
    <message>
        <source>Where the telescope points and what the picture shows, from the plate solve of the stack</source>
        <translation>Où pointe le télescope et ce que montre l&apos;image, d&apos;après la résolution astrométrique de la pile</translation>
    </message>
    <message>
        <source>Nightloom</source>
        <translation>Nightloom</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Fichier</translation>
    </message>
    <message>
        <source>&amp;Session</source>
        <translation>&amp;Session</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>É&amp;dition</translation>
    </message>
    <message>
        <source>&amp;Image</source>
        <translation>&amp;Image</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Affichage</translation>
    </message>
    <message>
        <source>&amp;Utilities</source>
        <translation>&amp;Outils</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>Aid&amp;e</translation>
    </message>
    <message>
        <source>Main controls</source>
        <translation>Commandes principales</translation>
    </message>
    <message>
        <source>Session</source>
        <translation>Session</translation>
    </message>
    <message>
        <source>START</source>
        <translation>DÉMARRER</translation>
    </message>
    <message>
        <source>Start / Resume session</source>
        <translation>Démarrer / reprendre la session</translation>
    </message>
    <message>
        <source>R</source>
        <translation>R</translation>
    </message>
    <message>
        <source>PAUSE</source>
        <translation>PAUSE</translation>
    </message>
    <message>
        <source>Pause session</source>
        <translation>Mettre la session en pause</translation>
    </message>
    <message>
        <source>STOP</source>
        <translation>ARRÊTER</translation>
    </message>
    <message>
        <source>Stop Session</source>
        <translation>Arrêter la session</translation>
    </message>
    <message>
        <source>X</source>
        <translation>X</translation>
    </message>
    <message>
        <source>Stack</source>
        <translation>Empilement</translation>
    </message>
    <message>
        <source>Align frames before stacking</source>
        <translation>Aligner les images avant de les empiler</translation>
    </message>
    <message>
        <source>Align</source>
        <translation>Aligner</translation>
    </message>
    <message>
        <source>A</source>
        <translation>A</translation>
    </message>
    <message>
        <source>Stacking method</source>
        <translation>Méthode d&apos;empilement</translation>
    </message>
    <message>
        <source>Threshold:</source>
        <translation>Seuil :</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>Required number of common asterisms with stack reference</source>
        <translation>Nombre d&apos;astérismes communs requis avec la référence de l&apos;empilement</translation>
    </message>
    <message>
        <source>How many subs have been stacked in this session</source>
        <translation>Nombre d&apos;images empilées dans cette session</translation>
    </message>
    <message>
        <source>Stack total exposure time</source>
        <translation>Temps de pose total de l&apos;empilement</translation>
    </message>
    <message>
        <source>Image server</source>
        <translation>Serveur d&apos;images</translation>
    </message>
    <message>
        <source>Start image server</source>
        <translation>Démarrer le serveur d&apos;images</translation>
    </message>
    <message>
        <source>W</source>
        <translation>W</translation>
    </message>
    <message>
        <source>Stop image server</source>
        <translation>Arrêter le serveur d&apos;images</translation>
    </message>
    <message>
        <source>Image saver</source>
        <translation>Enregistrement des images</translation>
    </message>
    <message>
        <source>Save current</source>
        <translation>Enregistrer l&apos;image</translation>
    </message>
    <message>
        <source>Save current image to disk</source>
        <translation>Enregistrer l&apos;image actuelle sur le disque</translation>
    </message>
    <message>
        <source>S</source>
        <translation>S</translation>
    </message>
    <message>
        <source>Save every new image in a timestamped file</source>
        <translation>Enregistrer chaque nouvelle image dans un fichier horodaté</translation>
    </message>
    <message>
        <source>Save every frame</source>
        <translation>Enregistrer chaque image</translation>
    </message>
    <message>
        <source>F</source>
        <translation>F</translation>
    </message>
    <message>
        <source>Workers</source>
        <translation>Tâches</translation>
    </message>
    <message>
        <source>Queue size</source>
        <translation>File d&apos;attente</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>État</translation>
    </message>
    <message>
        <source>Pre-process</source>
        <translation>Prétraitement</translation>
    </message>
    <message>
        <source>status</source>
        <translation>état</translation>
    </message>
    <message>
        <source>Process</source>
        <translation>Traitement</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Enregistrement</translation>
    </message>
    <message>
        <source>Issues</source>
        <translation>Problèmes</translation>
    </message>
    <message>
        <source>Show issues in session log</source>
        <translation>Afficher les problèmes dans le journal de session</translation>
    </message>
    <message>
        <source>Session log</source>
        <translation>Journal de session</translation>
    </message>
    <message>
        <source>Acknowledge</source>
        <translation>Acquitter</translation>
    </message>
    <message>
        <source>Acknowledge all issues</source>
        <translation>Acquitter tous les problèmes</translation>
    </message>
    <message>
        <source>issues only</source>
        <translation>problèmes seuls</translation>
    </message>
    <message>
        <source>Show issues only</source>
        <translation>Afficher uniquement les problèmes</translation>
    </message>
    <message>
        <source>follow</source>
        <translation>suivre</translation>
    </message>
    <message>
        <source>Ensure latest events are visible</source>
        <translation>Garder les derniers événements visibles</translation>
    </message>
    <message>
        <source>Processing</source>
        <translation>Traitement</translation>
    </message>
    <message>
        <source>Histogram</source>
        <translation>Histogramme</translation>
    </message>
    <message>
        <source>Auto stretch</source>
        <translation>Étirement automatique</translation>
    </message>
    <message>
        <source>Active</source>
        <translation>Actif</translation>
    </message>
    <message>
        <source>Strength</source>
        <translation>Force</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Réinitialiser</translation>
    </message>
    <message>
        <source>Reset parameters to their default values</source>
        <translation>Remettre les paramètres à leurs valeurs par défaut</translation>
    </message>
    <message>
        <source>Reload</source>
        <translation>Recharger</translation>
    </message>
    <message>
        <source>Set parameters to the value they had on latest &apos;apply&apos;</source>
        <translation>Remettre les paramètres aux valeurs du dernier « Appliquer »</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Appliquer</translation>
    </message>
    <message>
        <source>Apply current parameters</source>
        <translation>Appliquer les paramètres actuels</translation>
    </message>
    <message>
        <source>Levels</source>
        <translation>Niveaux</translation>
    </message>
    <message>
        <source>black</source>
        <translation>noir</translation>
    </message>
    <message>
        <source>midtones</source>
        <translation>tons moyens</translation>
    </message>
    <message>
        <source>white</source>
        <translation>blanc</translation>
    </message>
    <message>
        <source>RGB Balance</source>
        <translation>Balance RGB</translation>
    </message>
    <message>
        <source>G</source>
        <translation>G</translation>
    </message>
    <message>
        <source>B</source>
        <translation>B</translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>Saturation</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Quitter</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Quit Nightloom</source>
        <translation>Quitter Nightloom</translation>
    </message>
    <message>
        <source>Ctrl+Q</source>
        <translation>Ctrl+Q</translation>
    </message>
    <message>
        <source>Ack. issues</source>
        <translation>Acquitter les problèmes</translation>
    </message>
    <message>
        <source>K</source>
        <translation>K</translation>
    </message>
    <message>
        <source>&amp;Preferences...</source>
        <translation>&amp;Préférences...</translation>
    </message>
    <message>
        <source>Open preferences box</source>
        <translation>Ouvrir les préférences</translation>
    </message>
    <message>
        <source>Ctrl+P</source>
        <translation>Ctrl+P</translation>
    </message>
    <message>
        <source>&amp;Reset zoom</source>
        <translation>&amp;Réinitialiser le zoom</translation>
    </message>
    <message>
        <source>Reset zoom (1:1)</source>
        <translation>Réinitialiser le zoom (1:1)</translation>
    </message>
    <message>
        <source>Zoom &amp;In</source>
        <translation>Zoom &amp;avant</translation>
    </message>
    <message>
        <source>Zoom in 10%</source>
        <translation>Zoom avant de 10 %</translation>
    </message>
    <message>
        <source>Y</source>
        <translation>Y</translation>
    </message>
    <message>
        <source>Zoom &amp;Out</source>
        <translation>&amp;Zoom arrière</translation>
    </message>
    <message>
        <source>Zoom out 10%</source>
        <translation>Zoom arrière de 10 %</translation>
    </message>
    <message>
        <source>H</source>
        <translation>H</translation>
    </message>
    <message>
        <source>Ad&amp;just</source>
        <translation>A&amp;juster</translation>
    </message>
    <message>
        <source>Fit image in view</source>
        <translation>Ajuster l&apos;image à la vue</translation>
    </message>
    <message>
        <source>Main &amp;controls</source>
        <translation>&amp;Commandes principales</translation>
    </message>
    <message>
        <source>Show / hide main controls</source>
        <translation>Afficher / masquer les commandes principales</translation>
    </message>
    <message>
        <source>C</source>
        <translation>C</translation>
    </message>
    <message>
        <source>&amp;Processing panel</source>
        <translation>Panneau de &amp;traitement</translation>
    </message>
    <message>
        <source>Show / hide processing panel</source>
        <translation>Afficher / masquer le panneau de traitement</translation>
    </message>
    <message>
        <source>P</source>
        <translation>P</translation>
    </message>
    <message>
        <source>Session &amp;log</source>
        <translation>&amp;Journal de session</translation>
    </message>
    <message>
        <source>Show / hide session log</source>
        <translation>Afficher / masquer le journal de session</translation>
    </message>
    <message>
        <source>L</source>
        <translation>L</translation>
    </message>
    <message>
        <source>Image onl&amp;y</source>
        <translation>&amp;Image seule</translation>
    </message>
    <message>
        <source>Hide currently visible panels to maximize image display</source>
        <translation>Masquer les panneaux visibles pour agrandir l&apos;affichage de l&apos;image</translation>
    </message>
    <message>
        <source>I</source>
        <translation>I</translation>
    </message>
    <message>
        <source>&amp;Full screen</source>
        <translation>&amp;Plein écran</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>Plein écran</translation>
    </message>
    <message>
        <source>D</source>
        <translation>D</translation>
    </message>
    <message>
        <source>&amp;Night mode</source>
        <translation>Mode &amp;nuit</translation>
    </message>
    <message>
        <source>switch night mode</source>
        <translation>basculer le mode nuit</translation>
    </message>
    <message>
        <source>use dark UI to preserve night vision</source>
        <translation>interface sombre pour préserver la vision nocturne</translation>
    </message>
    <message>
        <source>N</source>
        <translation>N</translation>
    </message>
    <message>
        <source>Show QR code window</source>
        <translation>Afficher la fenêtre du code QR</translation>
    </message>
    <message>
        <source>Q</source>
        <translation>Q</translation>
    </message>
    <message>
        <source>Create &amp;launcher</source>
        <translation>Créer un &amp;lanceur</translation>
    </message>
    <message>
        <source>Create / replace launcher for Nightloom in your system menu</source>
        <translation>Créer / remplacer le lanceur de Nightloom dans le menu du système</translation>
    </message>
    <message>
        <source>&amp;About Nightloom...</source>
        <translation>&amp;À propos de Nightloom...</translation>
    </message>
    <message>
        <source>About Nightloom</source>
        <translation>À propos de Nightloom</translation>
    </message>
    <message>
        <source>User &amp;Guide</source>
        <translation>&amp;Guide de l&apos;utilisateur</translation>
    </message>
    <message>
        <source>Open the user guide that comes with Nightloom in the web browser</source>
        <translation>Ouvrir dans le navigateur web le guide de l&apos;utilisateur fourni avec Nightloom</translation>
    </message>
    <message>
        <source>Red &amp;tint of the image</source>
        <translation>Teinte &amp;rouge de l&apos;image</translation>
    </message>
    <message>
        <source>In night mode, show the image in shades of red</source>
        <translation>En mode nuit, afficher l&apos;image en nuances de rouge</translation>
    </message>
    <message>
        <source>T</source>
        <translation>T</translation>
    </message>
    <message>
        <source>Background extraction</source>
        <translation>Extraction du fond de ciel</translation>
    </message>
    <message>
        <source>Degree</source>
        <translation>Degré</translation>
    </message>
    <message>
        <source>1 follows a plain slope of the sky, 2 a town&apos;s glow, 3 and 4 vignetting and more complex gradients</source>
        <translation>1 suit une simple pente du ciel, 2 la lueur d&apos;une ville, 3 et 4 le vignetage et les gradients plus complexes</translation>
    </message>
    <message>
        <source>Frames</source>
        <translation>Poses</translation>
    </message>
    <message>
        <source>Fra&amp;mes panel</source>
        <translation>Panneau des po&amp;ses</translation>
    </message>
    <message>
        <source>Show / hide the frames panel</source>
        <translation>Afficher / masquer le panneau des poses</translation>
    </message>
    <message>
        <source>M</source>
        <translation>M</translation>
    </message>
    <message>
        <source>Show l&amp;ast frame</source>
        <translation>&amp;Dernière pose</translation>
    </message>
    <message>
        <source>Show the newest frame as read and calibrated instead of the stack, for focusing and framing</source>
        <translation>Afficher la dernière pose lue et calibrée au lieu de l&apos;empilement, pour la mise au point et le cadrage</translation>
    </message>
    <message>
        <source>V</source>
        <translation>V</translation>
    </message>
    <message>
        <source>Make &amp;master...</source>
        <translation>Créer un &amp;maître...</translation>
    </message>
    <message>
        <source>Combine a folder of dark, flat or bias frames into a master for the calibration library</source>
        <translation>Combiner un dossier de darks, de flats ou de bias en un maître pour la bibliothèque de calibration</translation>
    </message>
    <message>
        <source>Ctrl+R</source>
        <translation>Ctrl+R</translation>
    </message>
    <message>
        <source>Ctrl+X</source>
        <translation>Ctrl+X</translation>
    </message>
    <message>
        <source>Ctrl+S</source>
        <translation>Ctrl+S</translation>
    </message>
    <message>
        <source>Ctrl+W</source>
        <translation>Ctrl+W</translation>
    </message>
</context>
<context>
    <name>ContinueStackDialog</name>
    <message>
        <source>Choose the stack to continue.</source>
        <translation>Choisissez la pile à continuer.</translation>
    </message>
    <message>
        <source>FITS files (*.fits *.fit *.fts)</source>
        <translation>Fichiers FITS (*.fits *.fit *.fts)</translation>
    </message>
    <message>
        <source>Linear FITS stack</source>
        <translation>Pile FITS linéaire</translation>
    </message>
    <message>
        <source>Saved session folder</source>
        <translation>Dossier de session enregistrée</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Continuer</translation>
    </message>
    <message>
        <source>FITS file...</source>
        <translation>Fichier FITS...</translation>
    </message>
    <message>
        <source>Folder...</source>
        <translation>Dossier...</translation>
    </message>
    <message>
        <source>Saved session folder or linear FITS file</source>
        <translation>Dossier de session enregistrée ou fichier FITS linéaire</translation>
    </message>
    <message>
        <source>Add this night&apos;s frames to the stack of another night: a saved session (a work folder or its session folder) or a linear FITS stack that Nightloom wrote. The new frames are aligned on its stars, even with the camera turned, and its frame count and exposure go on.</source>
        <translation>Ajouter les images de cette nuit à la pile d&apos;une autre nuit : une session enregistrée (un dossier de travail ou son dossier session) ou une pile FITS linéaire écrite par Nightloom. Les nouvelles images sont alignées sur ses étoiles, même la caméra tournée, et son nombre d&apos;images et sa pose continuent.</translation>
    </message>
    <message>
        <source>Continue a saved stack</source>
        <translation>Continuer une pile enregistrée</translation>
    </message>
</context>
</TS>
