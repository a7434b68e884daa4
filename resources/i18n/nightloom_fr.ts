<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name></name>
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
</context>
<context>
    <name>I18n</name>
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
</context>
</TS>
